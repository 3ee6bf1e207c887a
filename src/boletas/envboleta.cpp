/*
 * The send window fills the same period grid as the slip window through TFimpboleta's static
 * helpers, reading on its own transaction tenvb; it does not run the deposited marking that the
 * slip window runs. Enviar builds the slip from the company row and the selected row's period and
 * amount, and renders it to a PDF in the export folder. It then remembers the path in
 * ultimoArchivo_ and hands the file to boleta_correo for delivery. No printed mark is set here.
 */
#include "boletas/envboleta.h"

#include <QDir>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include "reglas/cuil.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "plataforma/archivo_privado.h"
#include "modal/modal.h"
#include "report/report.h"
#include "boletas/boleta_reporte.h"
#include "reglas/boleta.h"
#include "boletas/boleta_correo.h"
#include "boletas/boleta_datos.h"
#include "boletas/boleta_print.h"
#include "boletas/impboleta.h"
#include "widgets/botonera.h"

TFenvboleta::TFenvboleta(QWidget* parent) : QWidget(parent), tenvb(DataModule1->ibd1) {
    setObjectName(QStringLiteral("Fenvboleta"));
    setWindowTitle(QStringLiteral("Enviar Boleta de Deposito en PDF"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(534, 319);
    setMinimumSize(534, 319);

    // Model and grid come from the slip window's helpers, so both windows list and size periods
    // alike.
    Rxb = TFimpboleta::crearRxb(this);
    JvDBGrid1 = TFimpboleta::crearGrilla(this, Rxb);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setAccessibleName(QStringLiteral("Periodos liquidados"));

    const auto botones = widgets::disponerLista(
        this, JvDBGrid1, nullptr,
        {{QStringLiteral("Enviar"), QStringLiteral("Button1"), QKeySequence(Qt::ALT | Qt::Key_E)},
         {QStringLiteral("Salir"), QStringLiteral("Button2"), QKeySequence(Qt::ALT | Qt::Key_S)}});
    Button1 = botones[0];
    Button2 = botones[1];
    // The buttons take focus only on a click and never become the default, so keys typed in the
    // grid stay with the grid.
    for (QPushButton* b : botones) {
        b->setFocusPolicy(Qt::ClickFocus);
        b->setAutoDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TFenvboleta::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFenvboleta::Button2Click);

    FormCreate();
    // Runs after FormCreate so resizeColumnToContents measures the loaded rows.
    TFimpboleta::ajustarColumnas(JvDBGrid1);
}

TFenvboleta::~TFenvboleta() = default;

void TFenvboleta::FormCreate() {
    TFimpboleta::llenarRxb(Rxb, boleta_datos::leerPeriodos(tenvb));
    // Selects the first row so Enviar works without a click. With an empty list there is no
    // current index, and Button1Click returns early.
    if (Rxb->rowCount() > 0) JvDBGrid1->setCurrentIndex(Rxb->index(0, TFimpboleta::ColPeriodo));
}

void TFenvboleta::Button1Click() {
    const int row = JvDBGrid1->currentIndex().row();
    const QString listado = TFimpboleta::periodoDeFila(Rxb, row);
    if (listado.trimmed().isEmpty()) return;

    std::optional<tablas::Empresa> empresa;
    {
        const db::UnitOfWork lectura(tenvb);
        empresa = boleta_datos::leerEmpresa(tenvb);
    }
    if (!empresa) {
        modal::message(this, faltaEmpresaTexto());
        return;
    }
    // The same slip the slip window prints for this row, bar code included.
    const boleta::Boleta b =
        boleta::desdeVentana(empresa->nombre, empresa->cuit, listado, TFimpboleta::importeDeFila(Rxb, row));

    const Settings& s = Settings::current();
    const QString carpeta = s.effectiveExportFolder();
    QString archivo;
    try {
        // The file name takes the period as mmaa, for example "03/2024" gives "03" + "24" =
        // "0324". When nombreArchivo throws CuitInvalido, the user is told and no file is made.
        archivo =
            QDir(carpeta).filePath(boleta_correo::nombreArchivo(empresa->cuit, listado.left(2) + listado.right(2)));
    } catch (const cuil::CuitInvalido& e) {
        modal::message(this,
                       QStringLiteral("No se pudo generar la boleta en PDF.\n") + QString::fromStdString(e.what()));
        return;
    }
    // The slip's folder, when the program makes it, and the PDF are the owner's alone.
    if (!privado::crearCarpeta(carpeta) ||
        !report::renderPdf(QStringLiteral("boleta.rep"), boleta::reportData(b), archivo)) {
        modal::message(this, QStringLiteral("No se pudo generar la boleta en PDF.\n") + report::lastError());
        return;
    }
    // Set only after the PDF was written, so ultimoArchivo names a rendered file.
    ultimoArchivo_ = archivo;
    if (!b.aviso.isEmpty()) modal::message(this, b.aviso);
    // When entregar answers Carpeta, the user is shown textoSinCorreo with the file's path.
    if (boleta_correo::entregar(archivo, boleta_correo::asunto(listado), s.slipEmail) ==
        boleta_correo::Entrega::Carpeta)
        modal::message(this, boleta_correo::textoSinCorreo(archivo));
}

void TFenvboleta::Button2Click() { close(); }
