#pragma once
#include <QString>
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

}  // namespace oficina
