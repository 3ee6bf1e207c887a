#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The month's calendar of the dues: when a period falls due and which periods need attention.
namespace vencimiento {

// The day the period ("mmaa") falls due, the slip's own rule: the 15th of the next month.
// Invalid for a text that is no period.
QDate fechaVence(const QString& periodo);
// The period ("mmaa") of the month a day lies in.
QString periodoDe(const QDate& dia);

// What the program knows of one period.
struct EstadoPeriodo {
    QString periodo;  // "mmaa"
    bool enviado = false;
    QDate fechaEnvio;               // invalid while not sent
    std::optional<QDate> deposito;  // the day it was deposited
};

struct Aviso {
    QString periodo;  // "mmaa"
    QDate vence;
    QString texto;  // the line the reminder shows
};

// The periods that need attention on `hoy`, most urgent (earliest due date) first:
// - the previous month, when it is not settled or not sent and falls due within 7 days or
//   already did;
// - every sent period not deposited whose due date is past.
// Nothing while no period was ever settled: the program does not know yet which months are
// the office's.
std::vector<Aviso> avisos(const std::vector<EstadoPeriodo>& periodos, const QDate& hoy);

// The reminder's text: one line per notice under a heading.
QString textoRecordatorio(const std::vector<Aviso>& avisos);

// Whole days from the due date to `dia` (negative before it).
int diasDesdeVencimiento(const QString& periodo, const QDate& dia);

// Why a deposit day cannot be recorded for a period sent on `envio`; empty when it can.
QString errorFechaDeposito(const QDate& fecha, const QDate& envio, const QDate& hoy);

}  // namespace vencimiento
