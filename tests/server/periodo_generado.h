#pragma once
// A period of N employees and N settlement lines made up for the sending's tests and its
// benchmark: the local rows, and what the union's server must hold after sending them.
#include <QString>
#include <QStringList>
#include <vector>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace generado {

inline QString cuil(int i) { return QStringLiteral("20%1").arg(i, 9, 10, QLatin1Char('0')); }
inline int dni(int i) { return 10000000 + i; }
// Texts of every kind the file and the server must carry alike: accents, empty, full width.
inline QString nombre(int i) {
    return i % 3 == 0 ? QStringLiteral("MU\u00D1OZ JOS\u00C9 %1").arg(i) : QStringLiteral("EMPLEADO %1").arg(i);
}
inline bool afiliado(int i) { return i % 2 == 0; }

// The local company, the N employees, the N lines of period 0324 and the period's row; the
// rows are numbered from `desde`, so that companies can share employees or not.
inline void cargarLocal(db::Database& local, const QString& cuit, int n, int desde = 0) {
    db::Transaction tr(local);
    db::Statement st(local, tr);
    st.setSql(
        QStringLiteral("insert into \"empresa\" values (:c, 'COOP GENERADA', 'CALLE 1', 'CAB', '4444', 'a@b.c')"));
    st.setString(QStringLiteral("c"), cuit);
    st.execute();
    st.setSql(QStringLiteral(
        "insert into \"legajos\" values (:cuil, :n, 0, 'DNI', :dni, :nac, 'CAB', 0, :cat, :af, 1, :dom, :tel, "
        ":fb, '2020-02-01', :mb, :mail, 'CBU', '', '502/07', '', 'DL', 'LPL', 'TL', :maill)"));
    for (int i = desde; i < desde + n; ++i) {
        st.setString(QStringLiteral("cuil"), cuil(i));
        st.setString(QStringLiteral("n"), nombre(i));
        st.setString(QStringLiteral("dni"), QString::number(dni(i)));
        st.setDate(QStringLiteral("nac"), QDate(1970, 1, 1).addDays(i));
        st.setInteger(QStringLiteral("cat"), i % 5);
        st.setInteger(QStringLiteral("af"), afiliado(i) ? 1 : 0);
        st.setString(QStringLiteral("dom"), QStringLiteral("DOMICILIO %1").arg(i));
        st.setString(QStringLiteral("tel"), i % 4 == 0 ? QString() : QString::number(40000000 + i));
        if (i % 7 == 0)
            st.setDate(QStringLiteral("fb"), QDate(2024, 3, 31));
        else
            st.setNull(QStringLiteral("fb"));
        st.setInteger(QStringLiteral("mb"), i % 7 == 0 ? 1 : -1);
        st.setString(QStringLiteral("mail"), QStringLiteral("empleado%1@empresa.com.ar").arg(i));
        st.setString(QStringLiteral("maill"), QString(61, QLatin1Char('m')));
        st.execute();
    }
    st.setSql(QStringLiteral("insert into \"liquidacion\" values ('0324', :c, :s, :cts, :cs, 0, :aj, 0)"));
    for (int i = desde; i < desde + n; ++i) {
        st.setString(QStringLiteral("c"), cuil(i));
        st.setMoney(QStringLiteral("s"), db::Money::fromUnits(1000000000LL + i * 12345LL));
        st.setMoney(QStringLiteral("cts"), afiliado(i) ? db::Money::fromUnits(200000 + i) : db::Money());
        st.setMoney(QStringLiteral("cs"), db::Money::fromUnits(150075));
        st.setMoney(QStringLiteral("aj"), i % 3 == 0 ? db::Money::fromUnits(-12500) : db::Money());
        st.execute();
    }
    st.setSql(QStringLiteral("insert into \"enviado\" values ('0324', '2024-04-01', 0, 0, null, 0, 0)"));
    st.execute();
    tr.commit();
}

// The server's "legajos" rows of the company, ordered by record number, as BaseUnion::rows
// shows them; actualizacion is the "Importacion " text of the sending's day.
inline std::vector<QStringList> legajosEsperados(int n, int empresa, const QString& actualizacion, int desde = 0) {
    std::vector<QStringList> out;
    out.reserve(size_t(n));
    for (int i = desde; i < desde + n; ++i) {
        out.push_back({QString::number(dni(i)),
                       nombre(i),
                       QString::number(empresa),
                       "DNI",
                       QString::number(dni(i)),
                       QDate(1970, 1, 1).addDays(i).toString("dd/MM/yyyy"),
                       "CAB",
                       "0",
                       QString::number(i % 5),
                       afiliado(i) ? "1" : "0",
                       QStringLiteral("DOMICILIO %1").arg(i),
                       i % 4 == 0 ? QString() : QString::number(40000000 + i),
                       i % 7 == 0 ? "31/03/2024" : "30/12/1899",
                       "01/02/2020",
                       cuil(i),
                       i % 7 == 0 ? "1" : "-1",
                       QStringLiteral("empleado%1@empresa.com.ar").arg(i),
                       "CBU",
                       "",
                       "502/07",
                       "",
                       "0",
                       "",
                       actualizacion,
                       "",
                       "DL",
                       QString(61, QLatin1Char('m')),
                       "TL",
                       "LPL"});
    }
    return out;
}

// The server's "liqcoop" rows, ordered by CUIL.
inline std::vector<QStringList> lineasEsperadas(int n, int empresa, int desde = 0) {
    std::vector<QStringList> out;
    out.reserve(size_t(n));
    for (int i = desde; i < desde + n; ++i) {
        out.push_back({QString::number(empresa), "0324", cuil(i),
                       db::Money::fromUnits(1000000000LL + i * 12345LL).toPlainString(),
                       afiliado(i) ? db::Money::fromUnits(200000 + i).toPlainString() : "0", "15.0075", "0",
                       i % 3 == 0 ? "-1.25" : "0", "10/04/2024"});
    }
    return out;
}

}  // namespace generado
