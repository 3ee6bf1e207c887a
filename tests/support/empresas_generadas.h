#pragma once
// Companies made up for the tests and benchmarks of the work over many companies: each its CUIT,
// its name, its own employees (no CUIL shared with another company) and their salaries, written
// into a company database and into the payroll files its payroll program would leave.
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/archivos_sueldos.h"

namespace generadas {

struct Empresa {
    QString cuit;
    QString nombre;
    QString email;
    QList<archivos::Empleado> empleados;
    // The sum of the salaries, in cents.
    qint64 totalCentavos() const {
        qint64 t = 0;
        for (const archivos::Empleado& e : empleados) t += e.centavos;
        return t;
    }
    QStringList cuils() const {
        QStringList out;
        for (const archivos::Empleado& e : empleados) out << e.cuil;
        return out;
    }
};

// Company number `k` (from 0) with `n` employees: CUIT and CUILs from numbers no other company uses.
inline Empresa generar(int k, int n) {
    Empresa e;
    e.cuit = archivos::cuilValido(90000000 + k);
    e.nombre = QStringLiteral("EMPRESA GENERADA %1").arg(k, 3, 10, QLatin1Char('0'));
    e.email = QStringLiteral("sueldos%1@empresa%1.com.ar").arg(k);
    for (int j = 0; j < n; ++j)
        e.empleados << archivos::Empleado{archivos::cuilValido(k * 10000 + j + 1000000),
                                          QByteArray("EMPLEADO ") + QByteArray::number(k) + "-" + QByteArray::number(j),
                                          15000000 + qint64(j) * 1357 + qint64(k) * 101, qint64(j % 3) * 5000};
    return e;
}

// The company row and its employees (every other one a member, all active), committed.
inline void cargar(db::Database& base, const Empresa& e) {
    db::Transaction tr(base);
    db::Statement st(base, tr);
    st.setSql(QStringLiteral("delete from \"empresa\""));
    st.execute();
    st.setSql(QStringLiteral("insert into \"empresa\" values (:c, :n, 'CALLE 1', 'CAB', '4444', :m)"));
    st.setString(QStringLiteral("c"), e.cuit);
    st.setString(QStringLiteral("n"), e.nombre);
    st.setString(QStringLiteral("m"), e.email);
    st.execute();
    st.setSql(
        QStringLiteral("insert into \"legajos\" (\"cuil\", \"nombre\", \"afiliado\", \"motivo_baja\") "
                       "values (:c, :n, :a, -1)"));
    for (int j = 0; j < e.empleados.size(); ++j) {
        st.setString(QStringLiteral("c"), e.empleados[j].cuil);
        st.setString(QStringLiteral("n"), QString::fromLatin1(e.empleados[j].nombre));
        st.setInteger(QStringLiteral("a"), j % 2 == 0 ? 1 : 0);
        st.execute();
    }
    tr.commit();
}

inline void cargar(const QString& ruta, const Empresa& e) {
    db::Database base;
    base.setDatabaseName(ruta);
    base.setParams({QStringLiteral("user_name=sysdba")});
    base.open();
    cargar(base, e);
    base.close();
}

inline bool escribir(const QString& ruta, const QByteArray& contenido) {
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(contenido) == contenido.size();
}

// The company's LSD file of `periodo` ("AAAAMM"), named as payroll programs leave it.
inline QString escribirLsd(const QDir& carpeta, const Empresa& e, const char* periodo, int anunciados = -1) {
    QString ruta = carpeta.filePath(QStringLiteral("LSD_%1_%2.txt").arg(e.cuit, QString::fromLatin1(periodo)));
    escribir(ruta, archivos::unir(archivos::lineasLsd(e.cuit, periodo, "SJ", e.empleados, anunciados)));
    return ruta;
}

// The company's F.931 file: its lines name only the employees, its name the company.
inline QString escribirF931(const QDir& carpeta, const QString& cuitDelNombre,
                            const QList<archivos::Empleado>& empleados) {
    QString ruta = carpeta.filePath(QStringLiteral("F931_%1.txt").arg(cuitDelNombre));
    escribir(ruta, archivos::unir(archivos::lineasF931(empleados)));
    return ruta;
}

}  // namespace generadas
