#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "core/empresas.h"
#include "data/database.h"

namespace empresa_servidor {
class Bloqueo;
}

// One company's database for a piece of work done over many companies (a folder of payroll
// files, a run of slips). The company open in this program is reached through its own
// connection, which already holds its lock; any other is opened apart. A company on the
// office's server that is written to is taken with its lock, as opening it does, so that no
// workstation works on it meanwhile; a workstation that has it open keeps it (nobody is asked
// to take it over from a batch).
namespace oficina {

class BaseEmpresa {
public:
    enum class Uso { Lectura, Escritura };

    // The database, or nothing with the reason in `problema` (Spanish).
    static std::unique_ptr<BaseEmpresa> abrir(const empresas::Empresa& empresa, Uso uso, QString* problema);
    ~BaseEmpresa();
    BaseEmpresa(const BaseEmpresa&) = delete;
    BaseEmpresa& operator=(const BaseEmpresa&) = delete;

    db::Database& base() { return *base_; }

private:
    BaseEmpresa() = default;
    // The lock outlives the connection it guards: declared first, let go last.
    std::unique_ptr<empresa_servidor::Bloqueo> bloqueo_;
    db::Database propia_;
    db::Database* base_ = nullptr;
};

// Whether `empresa` is the company open in this program.
bool esLaAbierta(const empresas::Empresa& empresa);

// Companies worked on a few at a time: most of each one's time is waiting (opening its database,
// its commit reaching the disk, the office server's answers), not computing.
inline constexpr int kEmpresasALaVez = 4;

// Runs trabajo(0) .. trabajo(n - 1) on up to `hilos` threads, the calling one among them, each
// index once; `trabajo` must not throw. Between two of its own, the calling thread runs
// `entre` with how many are done, and stops the taking of new ones when it returns false.
// Returns whether every one ran.
bool enParalelo(int n, int hilos, const std::function<void(int)>& trabajo,
                const std::function<bool(int hechos)>& entre = {});

}  // namespace oficina
