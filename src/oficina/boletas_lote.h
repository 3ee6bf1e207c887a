#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "core/empresas.h"

// "Boletas seleccionadas": the deposit slip of one period for each company chosen, as the PDF
// window makes it for one company: the same slip (bar code, due date, amount of the period),
// the same file name (CUIT and period), and through the same road to the mail program.
// A plain function: the board and the window call it with their choice; tests without either.
namespace oficina {

enum class EntregaBoleta {
    Carpeta,  // the PDF into a chosen folder
    Correo,   // the PDF handed to the mail program, to the company's own address
};

struct BoletaDeEmpresa {
    QString cuit;
    QString razonSocial;
    QString archivo;   // the PDF written; empty when none was
    QString problema;  // why the slip was not made or not handed over; empty when it was
    QString aviso;     // made, but worth a look (no bar code)
};

struct ResultadoBoletas {
    std::vector<BoletaDeEmpresa> empresas;  // in the order given
    int hechas = 0;
};

// `periodo` "mmaa". The folder: the one chosen for Carpeta; for Correo, empty means the export
// folder, where the PDF window leaves it. Without a mail program the first PDF's folder is
// shown, as the PDF window does, and the rest stay in the folder without trying again.
// `avance` gets the companies done and stops the run by returning false; `alTerminar` is told
// of each company whose slip was made and handed over.
ResultadoBoletas boletasSeleccionadas(
    const std::vector<empresas::Empresa>& lista, const QString& periodo, EntregaBoleta entrega, const QString& carpeta,
    const std::function<bool(int hechas, int total)>& avance = {},
    const std::function<void(const empresas::Empresa&, EntregaBoleta)>& alTerminar = {});

}  // namespace oficina
