/*
 * Backs the "Empresas" dialog, which lists empresa_abierta's companies with the figures
 * leerResumen reads from each database, and leaves a Cambio for the caller to read once it closes.
 * The constructor builds the table and buttons and fills them at once through cargar, so opening
 * the dialog costs one database read per company. Abrir, a double click and the board's own choice
 * all end in accept with an existing position. Nueva goes through agregarEmpresaNueva and marks
 * the choice as new, while Quitar only edits the shared list and its saved file. elegirEmpresa
 * shows the dialog and waits; abrirEleccionDeEmpresa shows it and returns at once.
 */
#include "app/empresas_ventana.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/empresas_datos.h"
#include "core/CustomMsgBox.h"
#include "reglas/cuil.h"
#include "core/settings.h"
#include "data/dberror.h"
#include "modal/abrir.h"
#include "modal/modal.h"
#include "oficina/tablero_ventana.h"
#include "widgets/maskedit.h"
#include "widgets/botonera.h"

namespace {
// "1226" becomes "12/2026"; an empty or malformed text is shown as it is.
QString periodoMostrado(const QString& p) { return p.size() == 4 ? p.left(2) + QStringLiteral("/20") + p.mid(2) : p; }
}  // namespace

QString carpetaDeEmpresasNuevas() {
    // New companies go beside the installation's own database, the first local one listed.
    for (const empresas::Empresa& e : empresa_abierta::lista())
        if (!e.enServidor()) return QFileInfo(e.base).absolutePath();
    // Empty when no listed company is local.
    return QString();
}

std::optional<int> agregarEmpresaNueva(QWidget* parent, const QString& mostrado, const QString& carpetaDatos) {
    // The box defaults to its second button, "No"; only choosing "Si" (0) goes on with a wrong
    // check digit.
    if (cuil::checkDigit(mostrado) == cuil::CheckDigit::Wrong &&
        MsgBox(QStringLiteral("C.U.I.T. invalido"),
               QStringLiteral("El CUIT ingresado no es valido (digito verificador). \u00BFCrear la empresa de todos "
                              "modos?"),
               mtWarning, {QStringLiteral("Si"), QStringLiteral("No")}, 1) != 0)
        return std::nullopt;
    // Duplicates are compared in cuil::toKey's form, the form this function stores in the list.
    const QString cuit = cuil::toKey(mostrado);
    auto& lista = empresa_abierta::lista();
    if (empresas::buscarPorCuit(lista, cuit) >= 0) {
        modal::message(parent, QStringLiteral("La empresa CUIT %1 ya esta en la lista.").arg(mostrado));
        return std::nullopt;
    }
    empresas::Empresa nueva;
    nueva.base = empresas::baseNueva(carpetaDatos, cuit);
    nueva.cuit = cuit;
    // A company forgotten earlier keeps its files: it comes back as it was.
    if (!QFileInfo::exists(nueva.base)) {
        try {
            empresas_datos::crearEmpresa(nueva.base, Settings::current().sharedDir, cuit);
        } catch (const db::DbError& e) {
            modal::error(parent, QStringLiteral("No se pudo crear la base de la nueva empresa:\n%1\n\nMotivo: %2")
                                     .arg(nueva.base, e.message()));
            return std::nullopt;
        }
    }
    lista.push_back(nueva);
    // A failed save is reported, but the company stays in the list in memory and its position is
    // still returned.
    if (!empresa_abierta::guardarLista())
        modal::error(
            parent,
            QStringLiteral("No se pudo guardar la lista de empresas en %1.").arg(Settings::current().settingsFile));
    // The new entry is always last.
    return int(lista.size()) - 1;
}

// hoy_ is fixed here and used for every due-date state. carpetaDatos_ is also taken once, from the
// list as it stands now.
TFelegirEmpresa::TFelegirEmpresa(QWidget* parent, const QDate& hoy) : QDialog(parent), hoy_(hoy) {
    setObjectName(QStringLiteral("Felegirempresa"));
    setWindowTitle(QStringLiteral("Empresas"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    carpetaDatos_ = carpetaDeEmpresasNuevas();

    tabla = new QTableWidget(0, cColumnas, this);
    tabla->setObjectName(QStringLiteral("tabla"));
    tabla->setAccessibleName(QStringLiteral("Empresas"));
    tabla->setHorizontalHeaderLabels({QStringLiteral("CUIT"), QStringLiteral("Razon Social"),
                                      QStringLiteral("Ultimo liquidado"), QStringLiteral("Ultimo enviado"),
                                      QStringLiteral("Enviado el"), QStringLiteral("Boleta impresa"),
                                      QStringLiteral("Proximo vencimiento"), QStringLiteral("Estado")});
    widgets::listaDeLectura(tabla);
    tabla->horizontalHeader()->setStretchLastSection(true);
    // The double click's row and column are not passed on; AbrirClick reads the current row
    // instead.
    connect(tabla, &QTableWidget::cellDoubleClicked, this, &TFelegirEmpresa::AbrirClick);

    Abrir = new QPushButton(QStringLiteral("&Abrir"), this);
    Abrir->setObjectName(QStringLiteral("Abrir"));
    Quitar = new QPushButton(QStringLiteral("&Quitar de la lista"), this);
    Quitar->setObjectName(QStringLiteral("Quitar"));
    cuitNueva = widgets::MaskEdit::cuil(this);
    cuitNueva->setObjectName(QStringLiteral("cuitNueva"));
    auto* etiqueta = new QLabel(QStringLiteral("CUIT de la nueva empresa:"), this);
    etiqueta->setBuddy(cuitNueva);
    Nueva = new QPushButton(QStringLiteral("&Nueva empresa"), this);
    Nueva->setObjectName(QStringLiteral("Nueva"));
    Tablero = new QPushButton(QStringLiteral("&Tablero del mes"), this);
    Tablero->setObjectName(QStringLiteral("Tablero"));
    auto* cerrar = new QPushButton(QStringLiteral("&Salir"), this);
    cerrar->setObjectName(QStringLiteral("Salir"));
    connect(Abrir, &QPushButton::clicked, this, &TFelegirEmpresa::AbrirClick);
    connect(Nueva, &QPushButton::clicked, this, &TFelegirEmpresa::NuevaClick);
    connect(Quitar, &QPushButton::clicked, this, &TFelegirEmpresa::QuitarClick);
    connect(Tablero, &QPushButton::clicked, this, &TFelegirEmpresa::TableroClick);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);

    auto* botones = new QHBoxLayout;
    botones->addWidget(Abrir);
    botones->addWidget(Quitar);
    botones->addWidget(Tablero);
    botones->addStretch();
    botones->addWidget(etiqueta);
    botones->addWidget(cuitNueva);
    botones->addWidget(Nueva);
    botones->addWidget(cerrar);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(tabla);
    todo->addLayout(botones);
    resize(900, 320);
    cargar();
}

void TFelegirEmpresa::cargar() {
    auto& lista = empresa_abierta::lista();
    // One row per listed company, by position, so table rows and list indexes match; QuitarClick
    // relies on this.
    tabla->setRowCount(int(lista.size()));
    bool cambiada = false;
    for (int fila = 0; fila < int(lista.size()); ++fila) {
        empresas::Empresa& e = lista[size_t(fila)];
        // Opens each database in turn, on this thread, before the dialog is shown.
        const empresas_datos::Resumen r = empresas_datos::leerResumen(e);
        // What the database says about itself is kept, so a missing one still shows its name.
        if (r.problema.isEmpty() && (r.cuit != e.cuit || r.nombre != e.nombre)) {
            e.cuit = r.cuit;
            e.nombre = r.nombre;
            cambiada = true;
        }
        // Cells never set stay empty. A row with a problem shows only CUIT, name, and the problem
        // with its path.
        QStringList celdas(cColumnas);
        celdas[cCuit] = e.cuit.isEmpty() ? QString() : cuil::toShown(e.cuit);
        celdas[cNombre] = e.nombre;
        if (!r.problema.isEmpty()) {
            celdas[cEstado] = r.problema + QStringLiteral(" (") + e.base + QLatin1Char(')');
        } else {
            const empresas_datos::Vencimiento v =
                empresas_datos::proximoVencimiento(r.ultimoEnviado, r.ultimaLiquidada, hoy_);
            celdas[cLiquidado] = periodoMostrado(r.ultimaLiquidada);
            celdas[cEnviado] = periodoMostrado(r.ultimoEnviado);
            // Dates with a year of 1899 or earlier are left blank.
            celdas[cFechaEnvio] = r.fechaEnvio.isValid() && r.fechaEnvio.year() > 1899
                                      ? r.fechaEnvio.toString(QStringLiteral("dd/MM/yyyy"))
                                      : QString();
            // Blank when nothing was sent; otherwise Si or No for the slip of the latest sent
            // period.
            celdas[cBoleta] = r.ultimoEnviado.isEmpty() ? QString()
                              : r.boletaImpresa         ? QStringLiteral("Si")
                                                        : QStringLiteral("No");
            celdas[cVence] = v.vence.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" (") +
                             periodoMostrado(v.periodo) + QLatin1Char(')');
            celdas[cEstado] = v.estado;
        }
        for (int c = 0; c < cColumnas; ++c) tabla->setItem(fila, c, new QTableWidgetItem(celdas[c]));
    }
    // The list file is written at most once per fill, and only when some database disagreed with
    // it.
    if (cambiada) empresa_abierta::guardarLista();
    // An actual() below 0 selects the first row, and a position past the end selects the last.
    const int actual = std::max(0, empresa_abierta::actual());
    if (!lista.empty()) tabla->selectRow(std::min(actual, int(lista.size()) - 1));
    tabla->resizeColumnsToContents();
}

void TFelegirEmpresa::AbrirClick() {
    const int fila = tabla->currentRow();
    if (fila < 0 || fila >= int(empresa_abierta::lista().size())) return;
    // false marks an existing company; NuevaClick passes true.
    eleccion_ = empresa_abierta::Cambio{fila, false};
    accept();
}

void TFelegirEmpresa::TableroClick() {
    std::optional<int> elegida;
    // The board gets the same list and current position. Its Abrir callback records the row and
    // closes the board, and `elegida` is read only after modal::exec returns.
    TFtablero tablero(this, empresa_abierta::lista(), empresa_abierta::actual(), {}, hoy_);
    tablero.setAlAbrir([&elegida, &tablero](int posicion) {
        elegida = posicion;
        tablero.accept();
    });
    modal::exec(&tablero);
    // Closing the board without choosing leaves this dialog open.
    if (!elegida) return;
    // The board's "Abrir" is this window's.
    tabla->selectRow(*elegida);
    eleccion_ = empresa_abierta::Cambio{*elegida, false};
    accept();
}

void TFelegirEmpresa::NuevaClick() {
    const QString mostrado = cuitNueva->editText();
    // An incomplete mask is refused before any check or file work.
    if (!cuitNueva->isComplete()) {
        modal::message(this, QStringLiteral("Ingrese el CUIT de la nueva empresa."));
        cuitNueva->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::optional<int> posicion = agregarEmpresaNueva(this, mostrado, carpetaDatos_);
    // agregarEmpresaNueva has already told the user why; focus goes back to the CUIT field.
    if (!posicion) {
        cuitNueva->setFocus(Qt::OtherFocusReason);
        return;
    }
    eleccion_ = empresa_abierta::Cambio{*posicion, true};
    accept();
}

void TFelegirEmpresa::QuitarClick() {
    const int fila = tabla->currentRow();
    auto& lista = empresa_abierta::lista();
    if (fila < 0 || fila >= int(lista.size())) return;
    // Row 0 is the installation's own database, and the open company can't be removed either.
    if (fila == 0 || fila == empresa_abierta::actual()) {
        modal::message(this, fila == 0 ? QStringLiteral("La base de esta instalacion no se puede quitar de la lista.")
                                       : QStringLiteral("La empresa abierta no se puede quitar de la lista."));
        return;
    }
    const empresas::Empresa& e = lista[size_t(fila)];
    const QString nombre = e.nombre.isEmpty() ? e.base : e.nombre;
    // Defaults to "No"; only "Si" removes the company.
    if (MsgBox(QStringLiteral("Quitar de la lista"),
               QStringLiteral("\u00BFQuitar de la lista la empresa %1? Sus archivos no se borran.").arg(nombre),
               mtConfirmation, {QStringLiteral("Si"), QStringLiteral("No")}, 1) != 0)
        return;
    const int actual = empresa_abierta::actual();
    lista.erase(lista.begin() + fila);
    // Keeps the current position on the same company: with 5 open, removing row 2 makes it 4.
    if (actual > fila) empresa_abierta::fijarActual(actual - 1);
    if (!empresa_abierta::guardarLista())
        modal::error(
            this,
            QStringLiteral("No se pudo guardar la lista de empresas en %1.").arg(Settings::current().settingsFile));
    // The row is removed even when the save failed, so the table matches the list in memory.
    tabla->removeRow(fila);
}

std::optional<empresa_abierta::Cambio> elegirEmpresa(QWidget* parent) {
    // Built with today's date; the choice is read only when modal::exec returns Accepted.
    TFelegirEmpresa ventana(parent);
    if (modal::exec(&ventana) != QDialog::Accepted) return std::nullopt;
    return ventana.eleccion();
}

void abrirEleccionDeEmpresa(QWidget* parent, std::function<void(const empresa_abierta::Cambio&)> alElegir) {
    // Allocated on the heap because this function returns before the dialog closes. The callback
    // calls alElegir only on Accepted with a choice.
    auto* ventana = new TFelegirEmpresa(parent);
    modal::abrir(ventana, [ventana, alElegir = std::move(alElegir)](int resultado) {
        if (resultado == QDialog::Accepted && ventana->eleccion()) alElegir(*ventana->eleccion());
    });
}
