// The worksheet's "Importar sueldos...": a payroll file read, previewed, and applied to the
// lines under the same rules as typed salaries. Nothing is saved here.
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/CustomMsgBox.h"
#include "reglas/cuil.h"
#include "memtable/memtable.h"
#include "modal/modal.h"
#include "settlement/importa_archivo.h"
#include "settlement/liquidacion.h"
#include "settlement/rxliq.h"

using namespace settlement;

namespace {

// While a file is read the worksheet keeps painting, between one piece of the file and the
// next; its clicks and keys wait. A reading that lasts shows how far it is, with "Cancelar",
// in a window that keeps the rest of the program from taking input until the reading ends.
class LecturaEnCurso {
public:
    explicit LecturaEnCurso(QWidget* parent) : ventana_(parent) {
        ventana_.setObjectName(QStringLiteral("LecturaSueldos"));
        ventana_.setWindowTitle(QStringLiteral("Importar sueldos"));
        ventana_.setWindowModality(Qt::ApplicationModal);
        auto* capas = new QVBoxLayout(&ventana_);
        capas->addWidget(new QLabel(QStringLiteral("Leyendo el archivo de sueldos..."), &ventana_));
        barra_ = new QProgressBar(&ventana_);
        barra_->setObjectName(QStringLiteral("Progreso"));
        barra_->setAccessibleName(QStringLiteral("Lectura del archivo"));
        barra_->setRange(0, 1000);
        barra_->setTextVisible(false);
        capas->addWidget(barra_);
        auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), &ventana_);
        cancelar->setObjectName(QStringLiteral("Cancelar"));
        QObject::connect(cancelar, &QPushButton::clicked, &ventana_, &QDialog::reject);
        capas->addWidget(cancelar, 0, Qt::AlignRight);
        QObject::connect(&ventana_, &QDialog::rejected, [this] { cancelada_ = true; });
        reloj_.start();
    }

    // Between two pieces: false once "Cancelar" was pressed.
    bool avance(int porMil) {
        if (!ventana_.isVisible() && !cancelada_ && reloj_.elapsed() >= kMostrarTrasMs) ventana_.show();
        barra_->setValue(porMil);
        QCoreApplication::processEvents(ventana_.isVisible() ? QEventLoop::AllEvents
                                                             : QEventLoop::ExcludeUserInputEvents);
        return !cancelada_;
    }

private:
    // A file read sooner (most are) shows nothing.
    static constexpr qint64 kMostrarTrasMs = 300;
    QDialog ventana_;
    QProgressBar* barra_ = nullptr;
    QElapsedTimer reloj_;
    bool cancelada_ = false;
};

}  // namespace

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
    std::vector<LineaDestino> destinos;
    for (int r = 0; r < Rxliq->recordCount(); ++r) {
        const QString c = cuil::toKey(Rxliq->asString(r, rxliq::cuil));
        if (activos_.contains(c)) destinos.push_back({r, c, Rxliq->asString(r, rxliq::nombre)});
    }
    // The company's CUIT: an LSD file of another employer is refused, and a CSV line holding
    // it (payroll systems often write it beside each CUIL) is no employee's. The plan is made
    // as the file is read; the worksheet cannot change meanwhile, nor close under the reading.
    ImportacionSueldos leida;
    {
        const modal::Anidado ocupado;
        LecturaEnCurso lectura(this);
        leida = importarSueldos(ruta, cuitEmpresa(tliq), destinos,
                                [&lectura](int porMil) { return lectura.avance(porMil); });
    }
    if (leida.cancelada) return;
    const ArchivoLeido& archivo = leida.archivo;
    if (!archivo.sueldos.error.isEmpty()) {
        modal::error(this, archivo.sueldos.error + QStringLiteral("\nNo se modifico la liquidacion."));
        return;
    }
    if (const std::optional<QString> pregunta = preguntaPeriodo(archivo, periodo->text())) {
        if (MsgBox(QStringLiteral("Importar sueldos"), *pregunta, mtConfirmation,
                   {QStringLiteral("Si"), QStringLiteral("No")}, 1) != 0)
            return;
    }
    const PlanSueldos& plan = leida.plan;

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
