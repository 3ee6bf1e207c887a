#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "core/empresas.h"
#include "oficina/tablero_indice.h"

// The board's rows and what is done with them, apart from the window.
namespace tablero {

// One company on the board: its place in the installation's list and its summary.
struct FilaTablero {
    int posicion = -1;
    empresas::Empresa empresa;
    Resumen resumen;
    bool confirmado = false;  // the figures were read from the company's database since the board opened

    // Whether anything was ever read of this company for the period.
    bool conDatos() const { return resumen.leido.isValid(); }
};

// The rows for `periodo`: every company of the list, with its summary from `guardados`
// (the index) when there is one; `desde` is when the board opened: older figures are unconfirmed.
std::vector<FilaTablero> filas(const std::vector<empresas::Empresa>& lista, const std::vector<Resumen>& guardados,
                               const QString& periodo, const QDateTime& desde);

// Whether the row matches the search text (part of the CUIT, with or without dashes, or of the
// Razon Social, ignoring case) and the state chosen (none: every state).
bool coincide(const FilaTablero& fila, const QString& busqueda, std::optional<Estado> estado, const QDate& hoy);

struct Totales {
    int empresas = 0;
    int sinDatos = 0;  // companies not read yet for the period
    std::array<int, kEstados> porEstado{};
    db::Money importe;  // the amounts to deposit of the rows counted
};
Totales totales(const std::vector<const FilaTablero*>& filas, const QDate& hoy);
// "310 empresas: 12 sin liquidar, 40 liquidado, ...; importe a depositar $ 1.234,56".
QString textoTotales(const Totales& t);

// The period as the board names it ("11/2026").
QString periodoMostrado(const QString& periodo);
// The columns as the board and the workbook show them.
QString textoImporte(const std::optional<db::Money>& importe);
QString textoDias(const FilaTablero& fila, const QDate& hoy);
QString textoEstado(const FilaTablero& fila, const QDate& hoy);

// The rows as an .xlsx workbook (one sheet, a header, one row per company, the totals below);
// empty when it cannot be written.
QByteArray tableroXlsx(const std::vector<const FilaTablero*>& filas, const QString& periodo, const QDate& hoy);

}  // namespace tablero
