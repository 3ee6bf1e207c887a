/*
 * Turns a parsed template and caller data into a PreparedReport, then paints it. prepare gathers
 * the alias tables, which are supplied rows plus the results of the template's queries run on the
 * database given to setLocalDatabase. For each copy, it shifts every element, resolves its {…}
 * references and encodes its bar codes, so every failure happens there. paint only converts
 * millimetres to device dots and draws.
 */
#include "report/renderer.h"

#include <algorithm>

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <stdexcept>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "report/barcode.h"

namespace report {

namespace {

// Rows keyed by lower-case column names. columns is filled only for query results, so a supplied
// table without rows has no column list, and any field of it resolves empty.
struct AliasTable {
    QStringList columns;  // known columns (queries), lower case
    QList<QVariantMap> rows;
};

using Aliases = QMap<QString, AliasTable>;  // key: alias in lower case

// Tries an exact lookup first and scans case-insensitively only on a miss, taking the first key
// that matches. *found is set in both outcomes.
QVariant lookupCaseInsensitive(const QVariantMap& map, const QString& key, bool* found) {
    auto it = map.constFind(key);
    if (it == map.constEnd()) {
        for (it = map.constBegin(); it != map.constEnd(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0) break;
    }
    *found = it != map.constEnd();
    return *found ? it.value() : QVariant();
}

// Int, LongLong, UInt and Bool bind as integers, with true as 1. Types not listed bind as their
// toString text, and only those can bind SQL NULL.
void bind(db::Statement& st, const QString& name, const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            st.setInteger(name, v.toLongLong());
            break;
        case QMetaType::Double:
            st.setDouble(name, v.toDouble());
            break;
        case QMetaType::QDate:
            st.setDate(name, v.toDate());
            break;
        case QMetaType::QDateTime:
            st.setDateTime(name, v.toDateTime());
            break;
        default:
            if (v.isNull())
                st.setNull(name);
            else
                st.setString(name, v.toString());
    }
}

// Set by setLocalDatabase and never deleted here.
db::Database* localDatabase = nullptr;

// Each query runs in its own read-only transaction, which ends when lectura leaves scope. Every
// parameter the statement names must be in params, or it throws with the template line.
AliasTable runQuery(const Query& q, const QVariantMap& params) {
    if (!localDatabase || !localDatabase->isOpen())
        throw std::runtime_error("No hay conexion con la base de datos local.");
    // Read-only: a procedure the query selects from cannot write either, not even through an
    // autonomous transaction, which takes its parent's access mode.
    const db::UnitOfWork lectura(*localDatabase, db::TransactionOptions::readCommitted().readOnly());
    db::Statement st(*localDatabase, lectura);
    st.setSql(q.sql);
    if (!st.isPlainSelect())
        throw std::runtime_error(
            QStringLiteral("linea %1: la consulta no es un SELECT de solo lectura").arg(q.line).toStdString());
    for (const QString& name : st.paramNames()) {
        bool found = false;
        const QVariant v = lookupCaseInsensitive(params, name, &found);
        if (!found)
            throw std::runtime_error(
                QStringLiteral("linea %1: falta el parametro :%2").arg(q.line).arg(name).toStdString());
        bind(st, name, v);
    }
    st.execute();
    AliasTable table;
    // columns[i] names field i. Two fields with the same lower-case name share one map key, and
    // the later one wins.
    for (const QString& c : st.fieldNames()) table.columns << c.toLower();
    while (!st.eof()) {
        QVariantMap row;
        for (int i = 0; i < st.fieldCount(); ++i) row.insert(table.columns[i], st.field(i).value());
        table.rows << row;
        st.next();
    }
    st.close();
    return table;
}

// Text outside braces is copied unchanged. {copy} gives the copy's label, {today} today's date,
// {:p} a parameter, and {ALIAS.field} a field of the alias's first row. For example, "Nro {:num}"
// with num = 7 gives "Nro 7".
QString resolve(const QString& text, const Aliases& aliases, const QVariantMap& params, const QString& copyLabel,
                int line) {
    static const QRegularExpression ref(QStringLiteral("\\{([^{}]*)\\}"));
    QString out;
    qsizetype last = 0;
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // Blanks inside the braces are ignored, so "{ today }" also matches.
        const QString name = m.captured(1).trimmed();
        if (name == QLatin1String("copy")) {
            out += copyLabel;
        } else if (name == QLatin1String("today")) {
            out += QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        } else if (name.startsWith(QLatin1Char(':'))) {
            bool found = false;
            const QVariant v = lookupCaseInsensitive(params, name.mid(1), &found);
            if (!found)
                throw std::runtime_error(
                    QStringLiteral("linea %1: falta el parametro %2").arg(line).arg(name).toStdString());
            out += displayText(v);
        } else {
            const qsizetype dot = name.indexOf(QLatin1Char('.'));
            const QString alias = name.left(dot).toLower();
            const QString field = name.mid(dot + 1).toLower();
            const auto a = aliases.constFind(alias);
            // {EMP.nombre} gives alias emp and field nombre. {nombre} (dot −1) and {.x} (dot 0)
            // are unknown references.
            if (dot <= 0 || a == aliases.constEnd())
                throw std::runtime_error(
                    QStringLiteral("linea %1: referencia desconocida {%2}").arg(line).arg(name).toStdString());
            if (a->rows.isEmpty()) {
                // A query without rows prints its fields empty; an unknown column is still a mistake.
                if (!a->columns.isEmpty() && !a->columns.contains(field))
                    throw std::runtime_error(
                        QStringLiteral("linea %1: campo desconocido {%2}").arg(line).arg(name).toStdString());
                // Nothing is appended and last has already moved past the match, so the reference
                // prints empty.
                continue;
            }
            bool found = false;
            const QVariant v = lookupCaseInsensitive(a->rows.first(), field, &found);
            if (!found)
                throw std::runtime_error(
                    QStringLiteral("linea %1: campo desconocido {%2}").arg(line).arg(name).toStdString());
            out += displayText(v);
        }
    }
    out += text.mid(last);
    return out;
}

QFont fontOf(const Element& e) {
    QFont f(e.fontFamily);
    f.setPointSizeF(e.fontSize);
    f.setBold(e.bold);
    f.setItalic(e.italic);
    return f;
}

}  // namespace

void setLocalDatabase(db::Database* database) { localDatabase = database; }

// Null prints empty. A date or date-time prints only its date, and day zero prints empty. Other
// values print their text without surrounding blanks.
QString displayText(const QVariant& value) {
    if (value.isNull()) return QString();
    if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        return db::isDayZero(d) ? QString() : d.toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (value.typeId() == QMetaType::QDateTime) {
        const QDate d = value.toDateTime().date();
        return db::isDayZero(d) ? QString() : d.toString(QStringLiteral("dd/MM/yyyy"));
    }
    return value.toString().trimmed();
}

// Supplied tables are copied with lower-cased keys first, so a query with the same alias replaces
// its table. With no copies, one default Copy makes each element appear once. Items are ordered
// copy by copy, each copy holding all elements in template order.
PreparedReport prepare(const Template& t, const Data& data) {
    Aliases aliases;
    for (auto it = data.aliases.constBegin(); it != data.aliases.constEnd(); ++it) {
        AliasTable table;
        for (const QVariantMap& row : it.value()) {
            QVariantMap lower;
            for (auto f = row.constBegin(); f != row.constEnd(); ++f) lower.insert(f.key().toLower(), f.value());
            table.rows << lower;
        }
        aliases.insert(it.key().toLower(), table);
    }
    for (const Query& q : t.queries) aliases.insert(q.alias.toLower(), runQuery(q, data.params));

    QList<Copy> copies = t.copies;
    if (copies.isEmpty()) copies.append(Copy{});

    PreparedReport out;
    out.pageSize = t.pageSize;
    for (const Copy& copy : copies) {
        for (const Element& e : t.elements) {
            PreparedItem item{e, {}, {}};
            item.element.y += copy.offsetY;
            // For a Line, w and h are the end point, so the end's y moves too. A line from (10,20)
            // to (100,20) with offset 140 becomes (10,160) to (100,160).
            if (e.kind == Element::Kind::Line) item.element.h += copy.offsetY;
            if (e.kind == Element::Kind::Text || e.kind == Element::Kind::Barcode)
                item.text = resolve(e.text, aliases, data.params, copy.label, e.line);
            // An empty text yields no bars, so nothing is drawn for that code.
            if (e.kind == Element::Kind::Barcode && !item.text.isEmpty()) {
                const Element& p = item.element;
                item.bars = code128Bars(item.text, QRectF(p.x, p.y, p.w, p.h));
            }
            out.items << item;
        }
    }
    return out;
}

// Coordinates are millimetres and k turns them into device dots. At 600 dpi, k ≈ 23.6, so x = 10
// mm lands near dot 236. save and restore keep the caller's painter state.
void paint(QPainter& painter, const PreparedReport& report, double dotsPerMm) {
    const double k = dotsPerMm;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PreparedItem& item : report.items) {
        const Element& e = item.element;
        switch (e.kind) {
            case Element::Kind::Text: {
                painter.setPen(Qt::black);
                // A text wider than its box (a long company name) is set smaller so that all
                // of it stays on the form instead of running past the border or the page.
                QFont font = fontOf(e);
                const double room = e.w * k;
                double needed = 0;
                for (const QString& renglon : item.text.split(QLatin1Char('\n')))
                    needed = std::max(needed, QFontMetricsF(font, painter.device()).horizontalAdvance(renglon));
                // The widest line decides the shrink, with 2% to spare. With room 500, needed 800
                // and 10 pt, the new size is 10·500/800·0.98 = 6.125 pt. A zero-width box or a
                // zero size is left as is.
                if (needed > room && room > 0 && font.pointSizeF() > 0)
                    font.setPointSizeF(font.pointSizeF() * room / needed * 0.98);
                painter.setFont(font);
                // The element's horizontal alignment is combined with vertical centring in its
                // box.
                painter.drawText(QRectF(e.x * k, e.y * k, e.w * k, e.h * k), int(e.align | Qt::AlignVCenter),
                                 item.text);
                break;
            }
            case Element::Kind::Line:
                painter.setPen(QPen(Qt::black, e.penWidth * k));
                // The second point is the end coordinate (w, h), not a size.
                painter.drawLine(QPointF(e.x * k, e.y * k), QPointF(e.w * k, e.h * k));
                break;
            case Element::Kind::Box:
                painter.setPen(QPen(Qt::black, e.penWidth * k));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(QRectF(e.x * k, e.y * k, e.w * k, e.h * k));
                break;
            case Element::Kind::Barcode:
                // The bars are already in millimetres at the element's place, so they only need
                // scaling.
                for (const QRectF& r : item.bars)
                    painter.fillRect(QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k), Qt::black);
                break;
        }
    }
    painter.restore();
}

}  // namespace report
