#pragma once
#include <QList>
#include <QSizeF>
#include <QString>

namespace report {

// One element of a template, positions in millimetres from the page's top-left corner.
struct Element {
    enum class Kind { Text, Line, Box, Barcode };
    Kind kind = Kind::Text;
    double x = 0, y = 0, w = 0, h = 0;  // Line: (x, y) to (w, h) as the second point
    double penWidth = 0.3;              // Line, Box
    Qt::Alignment align = Qt::AlignLeft;
    QString fontFamily;
    double fontSize = 10;
    bool bold = false, italic = false;
    QString text;  // Text, Barcode: with {ALIAS.field}, {:param}, {copy}, {today}
    int line = 0;  // line in the template file, for error texts
};

struct Query {
    QString alias;
    QString sql;  // named parameters ":name", bound from the report's parameters
    int line = 0;
};

struct Copy {
    double offsetY = 0;
    QString label;
};

struct Template {
    QSizeF pageSize{210, 297};  // millimetres
    QList<Query> queries;
    QList<Copy> copies;  // empty: one copy at offset 0
    QList<Element> elements;
};

// Reads the template text; throws std::runtime_error naming the line at fault.
Template parseTemplate(const QString& text);

}  // namespace report
