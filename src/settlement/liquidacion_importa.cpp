// The worksheet's "Importar sueldos...": a payroll file read, previewed, and applied to the
// lines under the same rules as typed salaries. Nothing is saved here.
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/CustomMsgBox.h"
#include "core/cuil.h"
#include "memtable/memtable.h"
#include "modal/modal.h"
#include "settlement/importa_archivo.h"
#include "settlement/liquidacion.h"
#include "settlement/rxliq.h"

using namespace settlement;

void TFliquidacion::ImportarSueldosClick() {
    Rxliq->post();  // a line still being typed keeps what the user typed, under its rules
    const std::vector<Concepto> lista = conceptos();
    const std::optional<db::Decimal> p1 = porcentaje(lista, kCodigoCuotaSindical);
    const std::optional<db::Decimal> p2 = porcentaje(lista, kCodigoContribucionSolidaria);
    if (!p1 || !p2) {
        modal::message(this, QStringLiteral("No existe el concepto %1 en la tabla de conceptos. "
                                            "Carguelo para poder calcular las retenciones.")
                                 .arg(!p1 ? kCodigoCuotaSindical : kCodigoContribucionSolidaria));
        return;
    }

    // The payroll program leaves its file in the same folder every month: the dialog opens
    // where the last one was taken from.
    static QString ultimaCarpeta;
    const QString desde = !ultimaCarpeta.isEmpty() && QDir(ultimaCarpeta).exists() ? ultimaCarpeta : QDir::homePath();
    const QString ruta =
        modal::openFileName(this, QStringLiteral("Importar sueldos"), desde,
                            QStringLiteral("Archivos de sueldos (*.txt *.csv);;Todos los archivos (*)"));
    if (ruta.isEmpty()) return;
    ultimaCarpeta = QFileInfo(ruta).absolutePath();
    // The company's CUIT: an LSD file of another employer is refused, and a CSV line holding
    // it (payroll systems often write it beside each CUIL) is no employee's.
    const ArchivoLeido archivo = leerSueldos(ruta, cuitEmpresa(tliq));
    if (!archivo.sueldos.error.isEmpty()) {
        modal::error(this, archivo.sueldos.error + QStringLiteral("\nNo se modifico la liquidacion."));
        return;
    }
    if (const std::optional<QString> pregunta = preguntaPeriodo(archivo, periodo->text())) {
        if (MsgBox(QStringLiteral("Importar sueldos"), *pregunta, mtConfirmation,
                   {QStringLiteral("Si"), QStringLiteral("No")}, 1) != 0)
            return;
    }

    std::vector<LineaDestino> destinos;
    for (int r = 0; r < Rxliq->recordCount(); ++r) {
        const QString c = cuil::toKey(Rxliq->asString(r, rxliq::cuil));
        if (activos_.contains(c)) destinos.push_back({r, c, Rxliq->asString(r, rxliq::nombre)});
    }
    const PlanSueldos plan = planificarSueldos(archivo.sueldos, destinos);

    QDialog vista(this);
    vista.setObjectName(QStringLiteral("VistaImportacion"));
    vista.setWindowTitle(QStringLiteral("Importar sueldos"));
    vista.resize(640, 420);
    auto* resumen = new QPlainTextEdit(resumenImportacion(archivo, plan), &vista);
    resumen->setObjectName(QStringLiteral("resumen"));
    resumen->setAccessibleName(QStringLiteral("Resumen de la importacion"));  // a box without a label
    resumen->setReadOnly(true);
    resumen->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* botones = new QDialogButtonBox(&vista);
    QPushButton* aplicar = botones->addButton(QStringLiteral("Aplicar"), QDialogButtonBox::AcceptRole);
    aplicar->setObjectName(QStringLiteral("Aplicar"));
    aplicar->setEnabled(!plan.aplicar.empty());
    QPushButton* cancelar = botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancelar->setObjectName(QStringLiteral("Cancelar"));
    cancelar->setDefault(true);
    connect(botones, &QDialogButtonBox::accepted, &vista, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, &vista, &QDialog::reject);
    auto* capas = new QVBoxLayout(&vista);
    capas->addWidget(resumen);
    capas->addWidget(botones);

    if (modal::exec(&vista) != QDialog::Accepted || plan.aplicar.empty()) return;
    aplicarSueldos(plan, *p1, *p2);
}

// What leaving a typed salary does to its line, and what typing services or adjustments does
// to its total, through the same rule, for every line of the plan at once; the boxes are
// counted once at the end.
void TFliquidacion::aplicarSueldos(const PlanSueldos& plan, db::Decimal porcentajeCuota,
                                   db::Decimal porcentajeContribucion) {
    {
        memtable::ControlsDisabled sr(Rxliq);
        const int actual = Rxliq->recNo();
        for (const SueldoAplicable& a : plan.aplicar) {
            const int row = a.fila;
            Rxliq->setRecNo(row);
            Rxliq->edit();
            Rxliq->setValue(row, rxliq::sueldo, QVariant::fromValue(a.sueldo));
            if (a.servicios) Rxliq->setValue(row, rxliq::servicios, QVariant::fromValue(*a.servicios));
            if (a.ajustes) Rxliq->setValue(row, rxliq::ajustes, QVariant::fromValue(*a.ajustes));
            escribirImportes(row, conSueldo(importes(row), a.sueldo, porcentajeCuota, porcentajeContribucion));
            Rxliq->post();  // the membership rule: a line with cuota sindical is a member's
        }
        if (actual >= 0) Rxliq->setRecNo(actual);
    }  // the table's reset counts the totals again
}
