#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "core/empresas.h"

// The companies of this installation and the one open now, for the frame and the chooser.
namespace empresa_abierta {

// The known companies (the installation's own database first) and where they are saved.
std::vector<empresas::Empresa>& lista();
void fijarLista(std::vector<empresas::Empresa> lista, const QString& archivoIni);
// Saves the list into the settings file; false when it cannot be written.
bool guardarLista();

// The company open now; its position in the list, -1 before one is open.
int actual();
void fijarActual(int posicion);

// A change of company asked from the chooser: the frame closes, and start-up opens that one.
void pedirCambio(int posicion, bool abrirDatos);
struct Cambio {
    int posicion = -1;
    bool abrirDatos = false;  // a new company: its "Datos Cooperativa / Empresa" opens at once
};
std::optional<Cambio> tomarCambio();

}  // namespace empresa_abierta
