#pragma once

// Report layer: runs a template file (".rep", found in the template folder, by
// default the program's own folder) fed by in-memory tables bound to aliases and
// by named parameters; shows it in a print preview or renders it to PDF.
// The template format is described at the top of reports/boleta.rep and in
// docs/report-templates.md.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QPainter;
class QRectF;
class QSizeF;
class QWidget;

namespace report {

struct Data {
    // Named parameters: referenced in texts as {:name} and bound to ":name" in
    // a template's query lines.
    QVariantMap params;
    // Alias -> rows; texts reference fields as {ALIAS.field}. Only the first
    // row of an alias is printed (every template of this system is one record).
    QMap<QString, QList<QVariantMap>> aliases;
};

// Shows the report in a print preview (through modal::exec) and returns when
// the preview is closed. False (after telling the user) when the template is
// missing or cannot be read, or a query of it fails.
bool run(QWidget* parent, const QString& templateName, const QString& title, const Data& data);
// The same with one page per template, in order, printed and saved together.
bool run(QWidget* parent, const QStringList& templateNames, const QString& title, const Data& data);

// Shows what `pintar` draws on pages of `pageSizeMm` (millimetres) in the same print preview,
// with the same "Guardar PDF", for windows that draw their own page (a chart). `pintar` gets the
// painter and the page in the painter's units; it may be called once per printing or saving.
using Pintor = std::function<void(QPainter& painter, const QRectF& page)>;
void preview(QWidget* parent, const QString& title, const QSizeF& pageSizeMm, const Pintor& pintar);
// The same drawing straight into a PDF file; false when the file cannot be written.
bool paintPdf(const QString& pdfPath, const QString& title, const QSizeF& pageSizeMm, const Pintor& pintar);

// Renders the report to a PDF file without any user interaction.
bool renderPdf(const QString& templateName, const Data& data, const QString& pdfPath);

// Folder the templates are read from; empty restores the default
// (QCoreApplication::applicationDirPath()).
void setTemplateFolder(const QString& folder);
QString templateFolder();

// Folder the preview's "Guardar PDF" starts in (the export folder); empty: the home folder.
void setPdfFolder(const QString& folder);
QString pdfFolder();

// Full path of a template name in the template folder.
QString templatePath(const QString& templateName);

// Text of the last failure of run/renderPdf (empty after a success).
QString lastError();

}  // namespace report
