/*
 * Keeps the company list, its settings file, the open position and one pending change in a single
 * function-local static, shared by every call. A change is handed out once: tomarCambio returns it
 * and clears it.
 */
#include "core/empresa_abierta.h"

namespace empresa_abierta {

namespace {
struct Estado {
    std::vector<empresas::Empresa> lista;
    QString archivoIni;
    int actual = -1;
    std::optional<Cambio> cambio;
};
Estado& estado() {
    static Estado e;
    return e;
}
}  // namespace

std::vector<empresas::Empresa>& lista() { return estado().lista; }

void fijarLista(std::vector<empresas::Empresa> l, const QString& archivoIni) {
    estado().lista = std::move(l);
    estado().archivoIni = archivoIni;
}

bool guardarLista() { return empresas::guardar(estado().archivoIni, estado().lista); }

int actual() { return estado().actual; }
void fijarActual(int posicion) { estado().actual = posicion; }

// A second request before tomarCambio replaces the first.
void pedirCambio(int posicion, bool abrirDatos) { estado().cambio = Cambio{posicion, abrirDatos}; }

std::optional<Cambio> tomarCambio() {
    std::optional<Cambio> c = estado().cambio;
    // Cleared, so a second call returns nothing until a new request.
    estado().cambio.reset();
    return c;
}

}  // namespace empresa_abierta
