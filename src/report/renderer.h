#pragma once
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "report/report.h"
#include "report/reporttemplate.h"

class QPainter;
namespace db {
class Database;
}

namespace report {

// A report ready to paint: every reference substituted, every query run,
// every bar code encoded. Preparing is where a report can fail; painting cannot.
struct PreparedItem {
    Element element;     // positions already moved by the copy offset
    QString text;        // Text: the final text
    QList<QRectF> bars;  // Barcode: bars in millimetres
};

struct PreparedReport {
    QSizeF pageSize;
    QList<PreparedItem> items;
};

// The local database the templates' queries run against; set by its holder while it is open.
void setLocalDatabase(db::Database* database);

// Runs the template's queries against the local database, resolves the texts and
// encodes the bar codes. Throws std::runtime_error (or db::DbError) with the reason.
PreparedReport prepare(const Template& t, const Data& data);

// Paints the page on a device whose origin is the page's top-left corner.
void paint(QPainter& painter, const PreparedReport& report, double dotsPerMm);

// Text of a value as a report prints it: dates dd/MM/yyyy (day zero prints empty).
QString displayText(const QVariant& value);

}  // namespace report
