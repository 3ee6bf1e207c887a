#pragma once
// Generated companies for the month's board: local databases with a period in a chosen
// state, and a way to read back the board's workbook.
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QXmlStreamReader>

#include "core/empresas.h"
#include "support/testdb.h"

namespace tablero_prueba {

// What a generated company has done with the period.
struct Paso {
    bool liquidado = false, enviado = false, impresa = false, depositado = false, pendiente = false;
    int empleados = 3;
    QString importe = QStringLiteral("0");  // the period's deposit amount
};

// The SQL that leaves the period `periodo` of a company at `paso` (the company row first).
inline QString sqlDelPaso(const QString& cuit, const QString& nombre, const QString& periodo, const Paso& paso) {
    QStringList sql;
    sql << QStringLiteral("delete from \"empresa\"")
        << QStringLiteral("insert into \"empresa\" values ('%1', '%2', '', '', '', '')").arg(cuit, nombre);
    // Each company has CUILs of its own: its CUIT's last digits lead them.
    for (int i = 0; i < paso.empleados; ++i) {
        const QString cuil = QStringLiteral("20%1%2").arg(cuit.mid(2, 5)).arg(i, 4, 10, QLatin1Char('0'));
        sql << QStringLiteral("insert into \"legajos\" (\"cuil\", \"nombre\") values ('%1', 'EMPLEADO %2')")
                   .arg(cuil)
                   .arg(i);
        if (paso.liquidado)
            sql << QStringLiteral("insert into \"liquidacion\" values ('%1', '%2', 1000, 20, 10, 0, 0, %3)")
                       .arg(periodo, cuil)
                       .arg(paso.enviado ? 1 : 0);
    }
    if (paso.liquidado)
        sql << QStringLiteral("insert into \"enviado\" values ('%1', '2026-12-01', %2, %3, %4, %5, 0)")
                   .arg(periodo, paso.importe)
                   .arg(paso.enviado ? 1 : 0)
                   .arg(paso.enviado ? QStringLiteral("'2026-12-02'") : QStringLiteral("null"))
                   .arg(paso.impresa ? 1 : 0);
    if (paso.depositado) sql << QStringLiteral("insert into \"deposito\" values ('%1', '2026-12-05')").arg(periodo);
    if (paso.pendiente)
        sql << QStringLiteral("insert into \"envio_pendiente\" values ('%1', 1, 77, '%2', '2026-12-03 10:00:00', '')")
                   .arg(periodo, cuit);
    return sql.join(QStringLiteral(";\n")) + QLatin1Char(';');
}

// A local company in <carpeta>/<cuit>/norvalia.fdb.
inline empresas::Empresa crearLocal(const QString& carpeta, const QString& cuit, const QString& nombre,
                                    const QString& periodo, const Paso& paso) {
    const QString dir = QDir(carpeta).filePath(cuit);
    QDir().mkpath(dir);
    const QString base = testdb::createLocalDatabase(dir, false);
    testdb::exec(base, sqlDelPaso(cuit, nombre, periodo, paso));
    return {base, cuit, nombre, QString(), QString()};
}

// The cells of the first sheet of an .xlsx ("A1" -> its text or number as written), read with
// unzip as any other reader would find them.
inline QMap<QString, QString> celdasXlsx(const QString& archivo) {
    auto parte = [&archivo](const QString& nombre) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archivo, nombre});
        unzip.waitForFinished(30000);
        return unzip.readAllStandardOutput();
    };
    QStringList compartidas;
    QXmlStreamReader s(parte(QStringLiteral("xl/sharedStrings.xml")));
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == QLatin1String("t"))
            compartidas << s.readElementText();
    QMap<QString, QString> celdas;
    QXmlStreamReader h(parte(QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, tipo;
    while (!h.atEnd()) {
        if (h.readNext() != QXmlStreamReader::StartElement) continue;
        if (h.name() == QLatin1String("c")) {
            ref = h.attributes().value(QLatin1String("r")).toString();
            tipo = h.attributes().value(QLatin1String("t")).toString();
        } else if (h.name() == QLatin1String("v")) {
            const QString v = h.readElementText();
            celdas[ref] = tipo == QLatin1String("s") ? compartidas.value(v.toInt()) : v;
        }
    }
    return celdas;
}

}  // namespace tablero_prueba
