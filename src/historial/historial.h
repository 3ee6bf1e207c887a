#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "data/money.h"
#include "tablas/historial_boletas.h"
#include "tablas/historial_envios.h"
#include "tablas/historial_lineas.h"

// The history of a period's sendings: what each one declared, what changed between two of
// them, how much of it a printed slip already covers, and an employee's certificate.
namespace historial {

// The deposit a sending declared: dues + contributions + services + adjustments.
db::Money importeDeposito(const historial_envios::HistorialEnvio& e);
db::Money importeDeposito(const historial_lineas::HistorialLinea& l);

// ---- Comparing two sendings of a period, per CUIL ----
enum class TipoCambio { Alta, Baja, Afiliado, Importe, Deposito };
struct Cambio {
    TipoCambio tipo = TipoCambio::Importe;
    QString cuil;               // 11 digits; empty on the deposit row
    QString nombre;             // as last sent
    QString campo;              // "Alta", "Baja", "Afiliado", "Sueldo", ..., "Importe a depositar"
    db::Money anterior, nuevo;  // Afiliado: 0 or 1; Alta and Baja: the line's deposit
    db::Money diferencia() const { return nuevo - anterior; }
};
// Rows by CUIL (within a CUIL: its leaving or arrival, its member flag, then the amounts in
// the columns' order), and a last row with the difference in the deposit amount.
std::vector<Cambio> comparar(const std::vector<historial_lineas::HistorialLinea>& anterior,
                             const std::vector<historial_lineas::HistorialLinea>& nuevo);
// A row as the screen and the printed comparison show it: CUIL, name, change, old, new,
// difference.
QStringList textos(const Cambio& c, const QLocale& locale = QLocale());
QStringList titulosComparacion();

// The list of saved periods: a period's number of sendings and the time of the last; a sent
// period without history (sent before it was kept) shows "sin historial", an unsent one nothing.
QString textoEnvios(bool enviado, const historial_envios::Resumen* r);
QString textoUltimoEnvio(bool enviado, const historial_envios::Resumen* r);

// ---- The export file of a sending, checked against its stored hash ----
enum class EstadoArchivo { Igual, Modificado, NoEncontrado };
QString sha256DeArchivo(const QString& ruta);  // empty when it cannot be read
EstadoArchivo estadoArchivo(const QString& ruta, const QString& sha256);
QString textoEstado(EstadoArchivo e);

// ---- What a printed slip already covers ----
// The last sending against the latest earlier one whose slip (whole or complementary) was
// printed: nothing when there is no such earlier sending.
struct Saldo {
    int envio = 0;         // the last sending
    int envioImpreso = 0;  // the earlier one with a printed slip
    db::Money importe;     // declared by the last sending
    db::Money impreso;     // declared by the printed one
    db::Money diferencia() const { return importe - impreso; }
};
std::optional<Saldo> saldoFrenteAImpreso(const std::vector<historial_envios::HistorialEnvio>& envios,
                                         const std::vector<historial_boletas::HistorialBoleta>& boletas);
// The line the success message adds: the difference to deposit, or how much lower the
// declared amount is; empty without an earlier printed slip or when the amount is the same.
QString notaDeSaldo(const std::optional<Saldo>& s, const QLocale& locale = QLocale());
// The mark a complementary slip carries.
QString marcaComplementaria(int envio);

// ---- Certificate of deposits of one employee ----
struct RenglonConstancia {
    QString periodo;           // "mmaa"
    bool enviado = false;      // false: settled but never sent
    bool conHistorial = true;  // false: sent before the history was kept
    bool incluido = true;      // false: the CUIL is not in the period's last sending
    int envio = 0;             // the period's last sending
    QDateTime fecha;
    db::Money sueldo, cuota, contribucion;
    bool afiliado = false;
    QString boleta;  // "Si", "Si (envio N)" or "No"
};
struct PeriodoLocal {
    QString periodo;
    bool enviado = false;
};
// One row per period: the history's periods of the CUIL (as its last sending of the period
// stated), then settled periods without history ("no enviado" or "sin historial"); by
// period, oldest first ("mmaa" read as month and year).
std::vector<RenglonConstancia> constancia(const QString& cuil,
                                          const std::vector<historial_lineas::HistorialLinea>& lineas,
                                          const std::vector<historial_envios::HistorialEnvio>& envios,
                                          const std::vector<historial_boletas::HistorialBoleta>& boletas,
                                          const std::vector<PeriodoLocal>& liquidados);
QStringList textos(const RenglonConstancia& r, const QLocale& locale = QLocale());
QStringList titulosConstancia();

// Whether period a ("mmaa") comes before b: by year, then month.
bool periodoAnterior(const QString& a, const QString& b);

}  // namespace historial
