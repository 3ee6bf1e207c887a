/*
 * Turns a line-oriented template text into a Template. Each non-blank line that does not start
 * with "#" opens with a keyword (page, query, copy, font, text, barcode, line or box), followed by
 * words and, for some keywords, a free rest of the line. splitWords cuts a line into its leading
 * words and that rest, number and alignment read single words, and fail turns any problem into a
 * std::runtime_error. The font settings are state carried down the file: each font line changes
 * them, and every later text or barcode element copies the values current at its own line.
 */
#include "report/reporttemplate.h"

#include "report/readonlysql.h"

#include <QRegularExpression>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <stdexcept>

namespace report {

namespace {

// Every parse error reads "linea N: what", with N the 1-based line it came from.
[[noreturn]] void fail(int line, const QString& what) {
    throw std::runtime_error(QStringLiteral("linea %1: %2").arg(line).arg(what).toStdString());
}

// Splits "word word rest of the line" into the first `count` words and the rest.
QStringList splitWords(const QString& line, int count, QString* rest) {
    // Words are runs of non-space characters, and if the line ends first, fewer than `count` come
    // back. Example: "text 1 2 3" with count 1 gives ["text"] and rest "1 2 3", with the rest's
    // leading spaces dropped.
    QStringList words;
    int pos = 0;
    const int n = line.size();
    while (words.size() < count) {
        while (pos < n && line[pos].isSpace()) ++pos;
        if (pos >= n) break;
        int end = pos;
        while (end < n && !line[end].isSpace()) ++end;
        words << line.mid(pos, end - pos);
        pos = end;
    }
    if (rest) {
        while (pos < n && line[pos].isSpace()) ++pos;
        *rest = line.mid(pos);
    }
    return words;
}

double number(const QString& s, int line) {
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok) fail(line, QStringLiteral("numero invalido \"%1\"").arg(s));
    return v;
}

Qt::Alignment alignment(const QString& s, int line) {
    if (s == QLatin1String("left")) return Qt::AlignLeft;
    if (s == QLatin1String("center")) return Qt::AlignHCenter;
    if (s == QLatin1String("right")) return Qt::AlignRight;
    fail(line, QStringLiteral("alineacion invalida \"%1\" (left, center o right)").arg(s));
}

}  // namespace

Template parseTemplate(const QString& text) {
    Template t;
    // This is the font state before any font line, so text and barcode lines that come first use
    // DejaVu Sans at 10 points, plain.
    QString family = QStringLiteral("DejaVu Sans");
    double size = 10;
    bool bold = false, italic = false;

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int ln = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;

        QString rest;
        const QString keyword = splitWords(line, 1, &rest).value(0);

        if (keyword == QLatin1String("page")) {
            const QStringList w = splitWords(rest, 2, nullptr);
            // Only the first two words are read, so a page line with more words is accepted and
            // the extra words are ignored.
            if (w.size() != 2) fail(ln, QStringLiteral("page <ancho> <alto>"));
            t.pageSize = QSizeF(number(w[0], ln), number(w[1], ln));
        } else if (keyword == QLatin1String("query")) {
            QString sql;
            const QStringList w = splitWords(rest, 1, &sql);
            // The alias is one word and the SQL is the rest of the line, so a query must fit on
            // one line.
            if (w.isEmpty() || sql.isEmpty()) fail(ln, QStringLiteral("query <alias> <sql>"));
            // A template only reads: whatever else its query does is refused before it runs.
            if (const QString why = whyNotReadOnly(sql); !why.isEmpty()) fail(ln, why);
            t.queries.append({w[0], sql, ln});
        } else if (keyword == QLatin1String("copy")) {
            QString label;
            const QStringList w = splitWords(rest, 1, &label);
            if (w.isEmpty()) fail(ln, QStringLiteral("copy <desplazamiento> [rotulo]"));
            // Each copy line adds one copy: its first word is the offset, and the remaining text,
            // possibly empty, is its label.
            t.copies.append({number(w[0], ln), label});
        } else if (keyword == QLatin1String("font")) {
            QString fam;
            const QStringList w = splitWords(rest, 1, &fam);
            if (w.isEmpty()) fail(ln, QStringLiteral("font <puntos> [bold] [italic] [familia]"));
            size = number(w[0], ln);
            // Every font line resets bold and italic, but it keeps the family unless it names a
            // new one. Example: "font 12 bold Serif" sets 12 points, bold and Serif; a later "font
            // 9" gives 9 points, not bold, still Serif.
            bold = italic = false;
            // The words read move a position forward: the rest is cut once, at the family.
            QStringView resto(fam);
            for (;;) {
                resto = resto.trimmed();
                const qsizetype fin =
                    std::find_if(resto.begin(), resto.end(), [](QChar c) { return c.isSpace(); }) - resto.begin();
                const QStringView word = resto.first(fin);
                if (word == QLatin1String("bold"))
                    bold = true;
                else if (word == QLatin1String("italic"))
                    italic = true;
                else
                    break;
                resto = resto.sliced(fin);
            }
            // Everything after the last bold or italic word, inner spaces included, becomes the
            // family.
            if (!resto.isEmpty()) family = resto.toString();
        } else if (keyword == QLatin1String("text") || keyword == QLatin1String("barcode")) {
            const bool isText = keyword == QLatin1String("text");
            QString body;
            // A text line takes five words (x, y, width, height and alignment) and a barcode line
            // four; the rest of the line, possibly empty, is the content.
            const QStringList w = splitWords(rest, isText ? 5 : 4, &body);
            if (w.size() != (isText ? 5 : 4))
                fail(ln, isText ? QStringLiteral("text <x> <y> <ancho> <alto> <left|center|right> <texto>")
                                : QStringLiteral("barcode <x> <y> <ancho> <alto> <texto>"));
            Element e;
            e.kind = isText ? Element::Kind::Text : Element::Kind::Barcode;
            e.x = number(w[0], ln);
            e.y = number(w[1], ln);
            e.w = number(w[2], ln);
            e.h = number(w[3], ln);
            if (isText) e.align = alignment(w[4], ln);
            e.fontFamily = family;
            e.fontSize = size;
            e.bold = bold;
            e.italic = italic;
            e.text = body;
            e.line = ln;
            t.elements.append(e);
        } else if (keyword == QLatin1String("line") || keyword == QLatin1String("box")) {
            // A fifth word sets the pen width, and with only four words it stays at 0.3. Line and
            // box elements take no font state.
            const QStringList w = splitWords(rest, 5, nullptr);
            if (w.size() < 4) fail(ln, keyword + QStringLiteral(" <x> <y> <x2|ancho> <y2|alto> [grosor]"));
            Element e;
            e.kind = keyword == QLatin1String("line") ? Element::Kind::Line : Element::Kind::Box;
            e.x = number(w[0], ln);
            e.y = number(w[1], ln);
            e.w = number(w[2], ln);
            e.h = number(w[3], ln);
            if (w.size() == 5) e.penWidth = number(w[4], ln);
            e.line = ln;
            t.elements.append(e);
        } else {
            fail(ln, QStringLiteral("instruccion desconocida \"%1\"").arg(keyword));
        }
    }
    return t;
}

}  // namespace report
