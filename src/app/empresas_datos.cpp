/*
 * Turns a company's database into the figures the chooser shows, and works out the next deposit
 * due from them. Periods are "mmaa" texts turned into a month count (year * 12 + month - 1) so
 * they can be compared and stepped. proximoVencimiento uses those steps and the slip's due date,
 * and leerResumen opens the database once, scans every "enviado" row and closes it. crearEmpresa
 * builds a new company's database from the shared scripts and writes its CUIT.
 */
#include "app/empresas_datos.h"

#include <QDir>
#include <QFileInfo>

#include "core/crear_base.h"
#include "core/empresa_servidor.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "reference/empresa_datos.h"
#include "reglas/boleta.h"

namespace empresas_datos {

namespace {
// Year then month, so that periods compare as dates; -1 for a text that is not a period.
int clave(const QString& p) {
    // Example: "1226" gives 26 * 12 + 11 = 323. A wrong length, non-digits or a month outside 1 to
    // 12 give -1, which sorts before every period.
    if (p.size() != 4) return -1;
    bool okMes = false, okAnio = false;
    const int mes = p.left(2).toInt(&okMes), anio = p.mid(2).toInt(&okAnio);
    if (!okMes || !okAnio || mes < 1 || mes > 12) return -1;
    return anio * 12 + (mes - 1);
}
// Inverse of clave, keeping two year digits: 324 gives month 324 % 12 + 1 = 1 and year 27, so
// "0127".
QString desdeClave(int k) {
    return QStringLiteral("%1%2").arg(k % 12 + 1, 2, 10, QLatin1Char('0')).arg(k / 12 % 100, 2, 10, QLatin1Char('0'));
}
}  // namespace

bool periodoAntes(const QString& a, const QString& b) { return clave(a) < clave(b); }

QString periodoSiguiente(const QString& periodo) {
    const int k = clave(periodo);
    return k < 0 ? QString() : desdeClave(k + 1);
}

// The 1200 keeps the count positive in January of a year ending in 00: that gives 0 * 12 + 1 - 2 +
// 1200 = 1199, read back as "1299". For January 2026 it gives 1511, which is "1225".
QString periodoAnterior(const QDate& hoy) { return desdeClave((hoy.year() % 100) * 12 + hoy.month() - 2 + 1200); }

Vencimiento proximoVencimiento(const QString& ultimoEnviado, const QString& ultimaLiquidada, const QDate& hoy) {
    Vencimiento v;
    v.periodo = !ultimoEnviado.isEmpty()     ? periodoSiguiente(ultimoEnviado)
                : !ultimaLiquidada.isEmpty() ? ultimaLiquidada
                                             : periodoAnterior(hoy);
    // When the due date can't be read, the result comes back with `vence` invalid and `estado`
    // empty.
    v.vence = QDate::fromString(boleta::venceEnvio(v.periodo), QStringLiteral("dd/MM/yyyy"));
    if (!v.vence.isValid()) return v;
    const QDate finDelMes = v.vence.addDays(1 - v.vence.day());  // first day of the month after the period
    const qint64 dias = hoy.daysTo(v.vence);
    // Take a due date on the 10th: finDelMes is the 1st of that month. Before the 1st the company
    // is "al dia", on the 7th it reads "vence en 3 dias", and on the 11th "vencido".
    if (hoy < finDelMes)
        v.estado = QStringLiteral("al dia");
    else if (dias < 0)
        v.estado = QStringLiteral("vencido");
    else if (dias == 0)
        v.estado = QStringLiteral("vence hoy");
    else
        v.estado = dias == 1 ? QStringLiteral("vence en 1 dia") : QStringLiteral("vence en %1 dias").arg(dias);
    return v;
}

Resumen leerResumen(const empresas::Empresa& empresa) {
    Resumen r;
    r.cuit = empresa.cuit;
    r.nombre = empresa.nombre;
    // Only local files are checked here; a server company fails, if it does, when it is opened
    // below.
    if (!empresa.enServidor() && !QFileInfo(empresa.base).isFile()) {
        r.problema = QStringLiteral("no se encuentra la base");
        return r;
    }
    try {
        db::Database base;
        empresa_servidor::configurar(base, empresa);
        base.open();
        {
            db::UnitOfWork tr(base);
            db::Statement st(base, tr);
            const empresa_datos::Empresa e = empresa_datos::DatosEmpresa(tr).cargar();
            r.cuit = e.cuit.trimmed();
            r.nombre = e.nombre.trimmed();
            st.setSql(
                QStringLiteral("select \"periodo\", \"enviado\", \"fecha_envio\", \"impresion\" from \"enviado\""));
            st.execute();
            for (; !st.eof(); st.next()) {
                const QString p = st.field(QStringLiteral("periodo")).asString().trimmed();
                // Every row counts toward the latest saved period, but only rows with enviado = 1
                // count toward the latest sent one. That one's date and slip flag come from the
                // same row.
                if (r.ultimaLiquidada.isEmpty() || periodoAntes(r.ultimaLiquidada, p)) r.ultimaLiquidada = p;
                if (st.field(QStringLiteral("enviado")).asInteger() != 1) continue;
                if (r.ultimoEnviado.isEmpty() || periodoAntes(r.ultimoEnviado, p)) {
                    r.ultimoEnviado = p;
                    r.fechaEnvio = st.field(QStringLiteral("fecha_envio")).asDate();
                    r.boletaImpresa = st.field(QStringLiteral("impresion")).asInteger() == 1;
                }
            }
        }
        base.close();
    } catch (const db::DbError& e) {
        // Values read before the failure, such as the CUIT and name, stay in the result.
        r.problema = QStringLiteral("no se puede leer la base: ") + e.message().trimmed();
    }
    return r;
}

void crearEmpresa(const QString& base, const QString& sharedDir, const QString& cuit) {
    const QDir scripts(sharedDir);
    crearBaseDesdeScripts(base, {scripts.filePath("local_schema.sql"), scripts.filePath("local_seed.sql")});
    db::Database d;
    d.setDatabaseName(base);
    d.setParams({QStringLiteral("user_name=sysdba")});
    d.open();
    db::UnitOfWork tr(d);
    db::Statement st(d, tr);
    empresa_datos::Empresa e;
    e.cuit = cuit;
    // A false from grabar becomes a DbError naming the file; the database file created above stays
    // on disk.
    if (!empresa_datos::DatosEmpresa(tr).grabar(e))
        throw db::DbError(QStringLiteral("No se pudo guardar el CUIT en la base nueva %1.").arg(base));
    d.close();
}

}  // namespace empresas_datos
