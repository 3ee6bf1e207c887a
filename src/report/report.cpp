#include "report/report.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <stdexcept>

#include "plataforma/archivo_privado.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "report/renderer.h"
#include "report/reporttemplate.h"
#include "widgets/closable.h"

namespace report {

namespace {

QString& folderOverride() {
    static QString f;
    return f;
}

QString& pdfFolderSetting() {
    static QString f;
    return f;
}

QString& lastErrorText() {
    static QString e;
    return e;
}

PreparedReport load(const QString& templateName, const Data& data) {
    const QString path = templatePath(templateName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(
            QStringLiteral("No se encuentra la plantilla del reporte: %1").arg(path).toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    try {
        return prepare(parseTemplate(text), data);
    } catch (const db::DbError& e) {
        throw std::runtime_error(
            QStringLiteral("Error en la plantilla %1: %2").arg(templateName, e.message()).toStdString());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(QStringLiteral("Error en la plantilla %1: %2")
                                     .arg(templateName, QString::fromStdString(e.what()))
                                     .toStdString());
    }
}

// Prepares the report or records why it cannot be.
bool tryLoad(const QString& templateName, const Data& data, PreparedReport* out) {
    try {
        *out = load(templateName, data);
        lastErrorText().clear();
        return true;
    } catch (const std::exception& e) {
        lastErrorText() = QString::fromStdString(e.what());
        return false;
    }
}

QPageLayout layoutFor(const PreparedReport& r) {
    // A page wider than tall is a landscape page of the transposed size: QPageSize keeps
    // its sizes portrait.
    const bool wide = r.pageSize.width() > r.pageSize.height();
    const QPageSize size(wide ? r.pageSize.transposed() : r.pageSize, QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Every PDF of the program holds personal data (an employee's record, the office's amounts)
// and many lie under fixed names: each is written through the safe write (owner-only, never
// through a planted link, the old file kept until the new one is complete).
bool escribirPdf(const QString& pdfPath, const std::function<bool(QIODevice&)>& escritor) {
    try {
        db::conErrorDeDatos([&] { privado::escribirArchivo(pdfPath, escritor); });
        return true;
    } catch (const db::DbError& e) {
        lastErrorText() = db::textoParaUsuario(e);
        return false;
    }
}

bool writePdf(const QList<PreparedReport>& pages, const QString& pdfPath, const QString& title) {
    return escribirPdf(pdfPath, [&](QIODevice& archivo) {
        QPdfWriter writer(&archivo);
        writer.setResolution(600);
        writer.setPageLayout(layoutFor(pages.first()));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Norvalia"));
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutFor(pages[i]));
                writer.newPage();
            }
            paint(painter, pages[i], writer.resolution() / 25.4);
        }
        return painter.end();
    });
}

}  // namespace

void setTemplateFolder(const QString& folder) { folderOverride() = folder; }

QString templateFolder() {
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

QString templatePath(const QString& templateName) { return QDir(templateFolder()).filePath(templateName); }

QString lastError() { return lastErrorText(); }

bool renderPdf(const QString& templateName, const Data& data, const QString& pdfPath) {
    PreparedReport r;
    if (!tryLoad(templateName, data, &r)) return false;
    return writePdf({r}, pdfPath, templateName);
}

void setPdfFolder(const QString& folder) { pdfFolderSetting() = folder; }

QString pdfFolder() {
    const QString& f = pdfFolderSetting();
    return !f.isEmpty() && QDir(f).exists() ? f : QDir::homePath();
}

namespace {
// Saving as PDF straight from the preview, without going through a printer driver: the dialog
// starts in the export folder and the user is told where the file went.
void addPdfSave(QPrintPreviewDialog& preview, std::function<bool(const QString&)> write) {
    auto* toolbar = preview.findChild<QToolBar*>();
    if (!toolbar) return;
    QAction* save = toolbar->addAction(QStringLiteral("Guardar PDF"));
    save->setObjectName(QStringLiteral("guardarPdf"));
    save->setShortcut(QKeySequence::Save);
    save->setToolTip(QStringLiteral("Guardar PDF (%1)").arg(save->shortcut().toString(QKeySequence::NativeText)));
    QObject::connect(save, &QAction::triggered, &preview, [&preview, write = std::move(write)] {
        QFileDialog dialog(&preview, QStringLiteral("Guardar PDF"), pdfFolder(), QStringLiteral("PDF (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        if (modal::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        const QString file = dialog.selectedFiles().first();
        if (!write(file))
            modal::error(&preview, lastErrorText());
        else
            modal::message(&preview, QStringLiteral("El PDF se guardo en %1").arg(QDir::toNativeSeparators(file)));
    });
}

// Qt opens the preview at a size where its tool bar hides the last actions, "Guardar PDF"
// among them, behind an arrow: it opens wide enough for the whole bar (and tall enough to read
// a page), as far as the screen allows.
void abrirAlTamanoDeSuBarra(QPrintPreviewDialog& preview) {
    auto* barra = preview.findChild<QToolBar*>();
    if (!barra) return;
    // The bar's own wish is the width of all its actions, those it hides included.
    int ancho = barra->sizeHint().width();
    if (preview.layout())
        ancho += preview.layout()->contentsMargins().left() + preview.layout()->contentsMargins().right();
    QSize tamano = preview.sizeHint().expandedTo(QSize(ancho + 16, 700));
    if (const QScreen* pantalla = preview.screen()) tamano = tamano.boundedTo(pantalla->availableGeometry().size());
    preview.resize(tamano);
}

// Qt's preview leaves its zoom and page-number boxes and the page view without a name, so a
// screen reader reads them as bare "edit" and "panel"; and, having no close button, it gets the
// "Cerrar" action of the program's other windows without a "Salir".
void prepararVistaPrevia(QPrintPreviewDialog& preview) {
    for (QComboBox* zoom : preview.findChildren<QComboBox*>()) {
        zoom->setAccessibleName(QStringLiteral("Zoom"));
        if (zoom->lineEdit()) zoom->lineEdit()->setAccessibleName(QStringLiteral("Zoom"));
    }
    for (QLineEdit* edit : preview.findChildren<QLineEdit*>())
        if (edit->accessibleName().isEmpty()) edit->setAccessibleName(QStringLiteral("Pagina"));
    const QString vista = QStringLiteral("Vista previa de %1").arg(preview.windowTitle());
    for (QPrintPreviewWidget* paginas : preview.findChildren<QPrintPreviewWidget*>()) {
        paginas->setAccessibleName(vista);
        for (QAbstractScrollArea* area : paginas->findChildren<QAbstractScrollArea*>()) {
            area->setAccessibleName(vista);
            area->viewport()->setAccessibleName(vista);
        }
    }
    widgets::closeOnEscape(&preview);
    // Qt's print action has no key of its own; Ctrl+P prints, as everywhere else.
    const QString imprimir = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* a : preview.findChildren<QAction*>())
        if (a->text() == imprimir && a->shortcut().isEmpty()) {
            a->setObjectName(QStringLiteral("imprimir"));
            a->setShortcut(QKeySequence::Print);
            a->setToolTip(QStringLiteral("%1 (%2)").arg(imprimir, a->shortcut().toString(QKeySequence::NativeText)));
        }
    abrirAlTamanoDeSuBarra(preview);
}

QPageLayout layoutMm(const QSizeF& mm) {
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
}
}  // namespace

void preview(QWidget* parent, const QString& title, const QSizeF& pageSizeMm, const Pintor& pintar) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(layoutMm(pageSizeMm));
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&pintar](QPrinter* p) {
        QPainter painter(p);
        pintar(painter, QRectF(QPointF(0, 0), p->pageRect(QPrinter::DevicePixel).size()));
    });
    addPdfSave(dialog, [&](const QString& path) { return paintPdf(path, title, pageSizeMm, pintar); });
    prepararVistaPrevia(dialog);
    modal::exec(&dialog);
}

bool paintPdf(const QString& pdfPath, const QString& title, const QSizeF& pageSizeMm, const Pintor& pintar) {
    lastErrorText().clear();
    return escribirPdf(pdfPath, [&](QIODevice& archivo) {
        QPdfWriter writer(&archivo);
        writer.setTitle(title);
        writer.setPageLayout(layoutMm(pageSizeMm));
        writer.setResolution(300);
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        pintar(painter, QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height())));
        return painter.end();
    });
}

bool run(QWidget* parent, const QString& templateName, const QString& title, const Data& data) {
    return run(parent, QStringList{templateName}, title, data);
}

bool run(QWidget* parent, const QStringList& templateNames, const QString& title, const Data& data) {
    QList<PreparedReport> pages;
    for (const QString& templateName : templateNames) {
        PreparedReport r;
        if (!tryLoad(templateName, data, &r)) {
            modal::error(parent, lastErrorText());
            return false;
        }
        pages << r;
    }
    if (pages.isEmpty()) return false;

    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(pages.first()));
    printer.setDocName(title);

    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&pages](QPrinter* p) {
        QPainter painter(p);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0) p->newPage();
            paint(painter, pages[i], p->resolution() / 25.4);
        }
    });

    addPdfSave(preview, [&pages, &title](const QString& path) { return writePdf(pages, path, title); });
    prepararVistaPrevia(preview);
    modal::exec(&preview);
    return true;
}

}  // namespace report
