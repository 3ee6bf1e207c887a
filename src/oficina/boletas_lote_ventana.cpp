/*
 * Window that lists the companies with a check each, takes the period and runs
 * boletasSeleccionadas on the checked ones, into a chosen folder or by mail. The constructor
 * builds the widgets and fills the period with the month before `hoy`. Both buttons end in
 * generar, which checks the period and the choice, runs the batch while processing only non-input
 * events, writes one line per company into the result box and reports how many were made.
 */
#include "oficina/boletas_lote_ventana.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "reglas/cuil.h"
#include "modal/modal.h"
#include "reglas/periodo_hoja.h"
#include "widgets/atajos.h"

TFboletasLote::TFboletasLote(std::vector<empresas::Empresa> todas, std::vector<int> marcadas, AlTerminar alTerminar,
                             QWidget* parent, const QDate& hoy)
    : QWidget(parent), empresas_(std::move(todas)), alTerminar_(std::move(alTerminar)) {
    setObjectName(QStringLiteral("FboletasLote"));
    setWindowTitle(QStringLiteral("Boletas seleccionadas"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // Month one goes back to month twelve of the year before; the text is month then year, two
    // digits each with leading zeros, so month two of a year ending in 25 reads "0225".
    const QDate mes = QDate(hoy.year(), hoy.month(), 1).addMonths(-1);
    periodo = new QLineEdit(
        QStringLiteral("%1%2").arg(mes.month(), 2, 10, QLatin1Char('0')).arg(mes.year() % 100, 2, 10, QLatin1Char('0')),
        this);
    periodo->setObjectName(QStringLiteral("periodo"));
    // The mask only takes digits; generar still checks the period before any run.
    periodo->setInputMask(QStringLiteral("9999"));
    auto* etiqueta = new QLabel(QStringLiteral("&Periodo (mmaa):"), this);
    etiqueta->setBuddy(periodo);

    lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setAccessibleName(QStringLiteral("Empresas"));
    for (size_t i = 0; i < empresas_.size(); ++i) {
        const empresas::Empresa& e = empresas_[i];
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 (%2)").arg(e.nombre, e.cuit.isEmpty() ? e.base : cuil::toShown(e.cuit)), lista);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Empty `marcadas` checks every company; otherwise only the positions listed, and a
        // position outside the list checks nothing.
        const bool marcada = marcadas.empty() || std::find(marcadas.begin(), marcadas.end(), int(i)) != marcadas.end();
        item->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
    }
    resultado = new QPlainTextEdit(this);
    resultado->setObjectName(QStringLiteral("resultado"));
    resultado->setAccessibleName(QStringLiteral("Resultado"));
    resultado->setReadOnly(true);

    EnCarpeta = new QPushButton(QStringLiteral("PDF en una carpeta..."), this);
    EnCarpeta->setObjectName(QStringLiteral("EnCarpeta"));
    PorCorreo = new QPushButton(QStringLiteral("Por correo"), this);
    PorCorreo->setObjectName(QStringLiteral("PorCorreo"));
    Salir = new QPushButton(QStringLiteral("Salir"), this);
    Salir->setObjectName(QStringLiteral("Salir"));
    widgets::atajo(this, EnCarpeta, QKeySequence(Qt::ALT | Qt::Key_C));
    widgets::atajo(this, PorCorreo, QKeySequence(Qt::ALT | Qt::Key_O));
    widgets::atajo(this, Salir, QKeySequence(Qt::ALT | Qt::Key_S));
    connect(EnCarpeta, &QPushButton::clicked, this, &TFboletasLote::EnCarpetaClick);
    connect(PorCorreo, &QPushButton::clicked, this, &TFboletasLote::PorCorreoClick);
    connect(Salir, &QPushButton::clicked, this, &QWidget::close);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(etiqueta);
    arriba->addWidget(periodo);
    arriba->addStretch();
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(EnCarpeta);
    abajo->addWidget(PorCorreo);
    abajo->addWidget(Salir);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(arriba);
    todo->addWidget(lista, 3);
    todo->addWidget(resultado, 1);
    todo->addLayout(abajo);
    resize(640, 480);
}

std::vector<empresas::Empresa> TFboletasLote::elegidas() const {
    std::vector<empresas::Empresa> out;
    // Item i stands for empresas_[i], since the list is filled in that order and nothing here
    // reorders it.
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked) out.push_back(empresas_[size_t(i)]);
    return out;
}

void TFboletasLote::EnCarpetaClick() {
    // Cancelling the dialog gives an empty path, and nothing runs.
    const QString carpeta = modal::existingFolder(this, QStringLiteral("Boletas seleccionadas"), QDir::homePath());
    if (carpeta.isEmpty()) return;
    generar(oficina::EntregaBoleta::Carpeta, carpeta);
}

// The empty folder makes boletasSeleccionadas write into the export folder.
void TFboletasLote::PorCorreoClick() { generar(oficina::EntregaBoleta::Correo, QString()); }

void TFboletasLote::generar(oficina::EntregaBoleta entrega, const QString& carpeta) {
    if (settlement::verificarPeriodo(periodo->text()) != settlement::PeriodoEstado::Correcto) {
        modal::message(this, settlement::mensajePeriodo(settlement::verificarPeriodo(periodo->text())));
        return;
    }
    const std::vector<empresas::Empresa> elegidas = this->elegidas();
    if (elegidas.empty()) {
        modal::message(this, QStringLiteral("Marque al menos una empresa."));
        return;
    }
    oficina::ResultadoBoletas r;
    {
        // Lives for the whole batch and ends before the results and the summary message are shown.
        const modal::Anidado ocupado;
        r = oficina::boletasSeleccionadas(
            elegidas, periodo->text(), entrega, carpeta,
            [](int, int) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                return true;
            },
            [this, p = periodo->text()](const empresas::Empresa& e, oficina::EntregaBoleta hecha) {
                if (alTerminar_) alTerminar_(e, p, hecha);
            });
    }
    QStringList lineas;
    for (const oficina::BoletaDeEmpresa& b : r.empresas) {
        QString l = QStringLiteral("%1 (%2): ").arg(b.razonSocial, cuil::toShown(b.cuit));
        // A problem is shown instead of the success text; for mail the success text still names
        // the PDF written.
        l += !b.problema.isEmpty()                       ? b.problema
             : entrega == oficina::EntregaBoleta::Correo ? QStringLiteral("enviada por correo (%1)").arg(b.archivo)
                                                         : b.archivo;
        if (!b.aviso.isEmpty()) l += QStringLiteral(" - ") + b.aviso;
        lineas << l;
    }
    resultado->setPlainText(lineas.join(QLatin1Char('\n')));
    // The total is the number of companies checked, which matches the entries since progress never
    // stops the run.
    modal::message(this, QStringLiteral("Boletas generadas: %1 de %2.").arg(r.hechas).arg(elegidas.size()));
}
