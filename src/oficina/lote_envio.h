#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

#include "core/empresas.h"
#include "data/money.h"
#include "envio/envio.h"
#include "oficina/lote_registro.h"

namespace db {
class Database;
}

// "Enviar seleccionadas": one period of many companies sent to the union's server in one run.
// Each company is one sending exactly as the send window makes it (envio::EnvioPeriodo): on a
// connection of its own to its database and in transactions of its own on the union's server,
// so no company's rows can meet another's. Up to four companies go at once, each on its own
// union connection; the others wait their turn.
namespace oficina::lote {

// The answers to the questions that would stop a company's sending, asked once for the whole
// selection before the run starts.
struct Respuestas {
    // The union's server already has lines of the period for a company: replace them ("Si") or
    // leave that company as it is ("No").
    bool reemplazarLineas = false;
    // A company whose period is already sent here: send it again, or leave it.
    bool reenviarEnviadas = false;
    // The union's records refuse a member of a company (its sending stops, nothing kept): go
    // on with the other companies, or stop the run there.
    bool seguirTrasRechazo = true;
};

struct OpcionesLote {
    QString periodo;  // "mmaa"
    envio::OpcionesEnvio envio;
    Respuestas respuestas;
    int simultaneas = 4;  // companies sent at once, 1 to 4
    QString registro;     // the run's record file (lote_registro.h)
    // Names the union's server on a connection (the settings' server, or a test's).
    std::function<void(db::Database&)> configurarUnion;
    // Names a company's database on a connection; by default as the program opens it.
    std::function<void(db::Database&, const empresas::Empresa&)> configurarEmpresa;
};

// How one company ended.
struct ResultadoEmpresa {
    QString cuit;
    QString nombre;
    Paso paso = Paso::Pendiente;
    envio::FinEnvio fin = envio::FinEnvio::Error;
    bool enviadaAntes = false;  // already sent by an earlier run of this batch: not sent again
    QString causa;              // the sending's messages, for a company not sent
    db::Money importe;          // the amount to deposit of a company sent
    QString archivo;            // its export file
};

// The run's reports, called from the threads that send (at most `simultaneas` at once): each
// caller passes them on to its window's thread as it needs. `cancelar`, when set, stops the run:
// no company starts after it, and the sendings under way that have not reached their commit
// are rolled back; those committing complete.
struct AvisosLote {
    std::function<void(int indice)> empieza;
    // Employees and lines sent so far of one company, of its totals.
    std::function<void(int indice, int hecho, int total)> avance;
    std::function<void(int indice, const ResultadoEmpresa&)> termina;
    const std::atomic<bool>* cancelar = nullptr;
};

// Sends the period of each company given, in order, and returns each one's outcome. A record
// of the same period that did not reach its end is continued: its companies already sent are
// not sent again (each company's own history says whether its sending committed), and the rest
// are sent. Otherwise a new record is started. The board's summary of each company is updated
// as it ends.
std::vector<ResultadoEmpresa> enviarSeleccionadas(const std::vector<empresas::Empresa>& seleccion,
                                                  const OpcionesLote& opciones, const AvisosLote& avisos);

// Counts for the summary line: sent, refused, not confirmed, others.
QString resumen(const std::vector<ResultadoEmpresa>& resultados);

}  // namespace oficina::lote
