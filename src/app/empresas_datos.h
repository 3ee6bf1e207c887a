#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "core/empresas.h"

// What the company chooser shows of each company, and what it does to the list.
namespace empresas_datos {

// One company's figures, read from its database without keeping it open.
struct Resumen {
    QString problema;  // why the database could not be read; empty when it was
    QString cuit;      // as stored in "empresa"
    QString nombre;
    QString ultimaLiquidada;     // "mmaa", latest period saved; empty when none
    QString ultimoEnviado;       // "mmaa", latest period sent; empty when none
    QDate fechaEnvio;            // when that one was sent
    bool boletaImpresa = false;  // the slip of the latest sent period was printed
};
Resumen leerResumen(const empresas::Empresa& empresa);

// The month after a period "mmaa" ("1226" -> "0127"); empty for a text that is not a period.
QString periodoSiguiente(const QString& periodo);
// The month before `hoy`'s, as a period.
QString periodoAnterior(const QDate& hoy);
// Orders periods by year, then month ("1225" before "0126"); a text that is not a period first.
bool periodoAntes(const QString& a, const QString& b);

// The next deposit due: the period after the last one sent (the last saved when none was
// sent; the previous month when nothing was saved), its due date by the slip's rule, and
// its state: "al dia" while that month runs, then "vence hoy" / "vence en N dias", then "vencido".
struct Vencimiento {
    QString periodo;
    QDate vence;
    QString estado;
};
Vencimiento proximoVencimiento(const QString& ultimoEnviado, const QString& ultimaLiquidada, const QDate& hoy);

// Creates the database of a new company (shipped schema and seed) at `base` with its CUIT in
// "empresa". Throws db::DbError with a Spanish text.
void crearEmpresa(const QString& base, const QString& sharedDir, const QString& cuit);

}  // namespace empresas_datos
