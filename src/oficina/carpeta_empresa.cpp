/*
 * Opens a company's database for the batch tasks, reusing the program's open connection when it
 * points to the same database, and spreads numbered jobs over several threads. A BaseEmpresa
 * either borrows that open connection or owns its own, and for writing to a server database also
 * holds a lock taken before opening and marked on the new connection. enParalelo hands indices out
 * through shared atomic counters and waits for every thread before returning.
 */
#include "oficina/carpeta_empresa.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/empresa_servidor.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "data/dberror.h"

namespace oficina {

namespace {

QString mismaRuta(const QString& base) {
    // Server paths are compared trimmed; file paths are made absolute and cleaned, so a relative
    // path and its absolute form match.
    return empresas::esRutaDeServidor(base) ? base.trimmed() : QDir::cleanPath(QFileInfo(base).absoluteFilePath());
}

}  // namespace

bool esLaAbierta(const empresas::Empresa& empresa) {
    return DataModule1 != nullptr && DataModule1->ibd1.isOpen() &&
           mismaRuta(Settings::current().localDatabase) == mismaRuta(empresa.base);
}

BaseEmpresa::~BaseEmpresa() = default;

std::unique_ptr<BaseEmpresa> BaseEmpresa::abrir(const empresas::Empresa& empresa, Uso uso, QString* problema) {
    std::unique_ptr<BaseEmpresa> b(new BaseEmpresa);
    // The open connection is borrowed, not owned, and no lock is taken for it.
    if (esLaAbierta(empresa)) {
        b->base_ = &DataModule1->ibd1;
        return b;
    }
    if (!empresa.enServidor() && !QFileInfo(empresa.base).isFile()) {
        *problema = QStringLiteral("No se encuentra la base de la empresa: %1").arg(empresa.base);
        return nullptr;
    }
    // The lock is taken only for writing to a server database, and before the connection opens, so
    // a refused lock opens nothing.
    if (empresa.enServidor() && uso == Uso::Escritura) {
        empresa_servidor::Intento intento =
            empresa_servidor::Bloqueo::intentar(empresa, {}, empresa_servidor::Plazos::deSettings(), /*preguntar=*/{});
        if (!intento.bloqueo) {
            *problema = intento.mensaje;
            return nullptr;
        }
        b->bloqueo_ = std::move(intento.bloqueo);
    }
    try {
        empresa_servidor::configurar(b->propia_, empresa);
        b->propia_.open();
        // The lock is marked on the connection only once it is open; a failed open drops the lock
        // with the object.
        if (b->bloqueo_) b->bloqueo_->marcar(b->propia_);
    } catch (const db::DbError& e) {
        *problema =
            QStringLiteral("No se pudo abrir la base de la empresa %1: %2").arg(empresa.base, db::textoParaUsuario(e));
        return nullptr;
    }
    b->base_ = &b->propia_;
    return b;
}

// Runs trabajo for every index from 0 to n-1, each taken once from a shared counter by the calling
// thread and by up to hilos-1 extra threads; only the calling thread asks `entre`, with the jobs
// finished so far.
bool enParalelo(int n, int hilos, const std::function<void(int)>& trabajo,
                const std::function<bool(int hechos)>& entre) {
    std::atomic<int> siguiente{0}, hechos{0};
    std::atomic<bool> parar{false};
    const auto tomar = [&](bool esteHilo) {
        while (!parar) {
            const int i = siguiente++;
            if (i >= n) break;
            trabajo(i);
            const int listos = ++hechos;
            // Stopping only keeps threads from taking new indices; jobs already running finish
            // before the joins return.
            if (esteHilo && entre && !entre(listos)) parar = true;
        }
    };
    std::vector<std::thread> otros;
    // With hilos 4 and n 2 one extra thread starts; with hilos 1 or n 0 or 1, none does and the
    // caller does all the work.
    for (int h = 1; h < std::min(hilos, n); ++h) otros.emplace_back(tomar, false);
    tomar(true);
    for (std::thread& t : otros) t.join();
    // True only when every index ran; false after `entre` stopped the run early.
    return hechos == n;
}

}  // namespace oficina
