#pragma once
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The record of a batch sending, kept beside the installation's list of companies: which
// companies the run took, in which order, and how far each got. A run cut off (the program
// killed, a power cut) leaves it behind; the next run of the same period continues from it,
// and the board reads from it which companies the run left.
namespace oficina::lote {

// How far one company of the run got. "Enviando" is written just before its sending starts:
// found after a cut, the company's own database says whether that sending committed.
enum class Paso { Pendiente, Enviando, Enviada, Rechazada, SinConfirmar, Omitida, SinTocar, Error };

struct EmpresaDelLote {
    QString cuit;
    QString nombre;
    Paso paso = Paso::Pendiente;
    // The number the period's next sending took in the company's history when the run first
    // reached it (0: not reached yet). A history past it means this run's sending committed.
    int numeroAntes = 0;
    QString causa;  // why it was refused, omitted or failed
    bool operator==(const EmpresaDelLote&) const = default;
};

struct RegistroLote {
    QString periodo;
    QDateTime inicio;
    bool terminado = false;  // the run reached its end (every company had its turn)
    std::vector<EmpresaDelLote> empresas;
    bool operator==(const RegistroLote&) const = default;
};

// The record in `archivo`; nothing when there is none or it cannot be read.
std::optional<RegistroLote> leer(const QString& archivo);
// Replaces the record whole (a new file renamed over the old one: a cut leaves one or the other).
// Throws db::DbError when it cannot be written.
void guardar(const QString& archivo, const RegistroLote& registro);
// Where the installation keeps it: beside its settings file.
QString archivoDe(const QString& archivoIni);

// The companies a run still owes: every one not sent yet (a refused or failed one gets its
// turn again, with what changed since).
std::vector<QString> pendientes(const RegistroLote& registro);
// A record of a run that did not reach its end.
bool interrumpido(const std::optional<RegistroLote>& registro);

// The word the board and the window show for a step.
QString texto(Paso paso);

}  // namespace oficina::lote
