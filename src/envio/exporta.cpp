#include "envio/exporta.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "core/CustomMsgBox.h"
#include "core/modulo_database.h"
#include "core/modulo_norvalia.h"
#include "data/database.h"
#include "modal/modal.h"
#include "reference/buscador.h"
#include "boletas/boleta_complementaria.h"
#include "boletas/boleta_print.h"
#include "envio/envio.h"
#include "envio/envio_datos.h"
#include "envio/exportfile.h"
#include "reglas/periodo_envio.h"
#include "widgets/atajos.h"
#include "widgets/busqueda.h"
#include "widgets/closable.h"

namespace {

// Only digits and backspace are typed into the period; keys that type nothing (arrows,
// Tab, Delete) keep their usual meaning.
bool teclaDePeriodo(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            break;
    }
    const QString t = e->text();
    if (t.isEmpty()) return true;
    return t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9');
}

}  // namespace

TFexporta::TFexporta(QWidget* parent)
    : QWidget(parent),
      texporta(DataModule1->ibd1, db::TransactionOptions::readCommitted()),
      conexionNorvalia(DataModule2->base_norvalia),
      Tnorvalia(conexionNorvalia, db::TransactionOptions::readCommitted()) {
    setObjectName(QStringLiteral("Fexporta"));
    setWindowTitle(QStringLiteral("Envio de datos a NORVALIA"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(342, 247);
    setMinimumSize(342, 247);
    setMaximumSize(350, 253);

    Label1 = new QLabel(QStringLiteral("Periodo a enviar:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 18, 90, 16);
    periodo = new QLineEdit(this);
    periodo->setObjectName(QStringLiteral("periodo"));
    periodo->setMaxLength(4);
    periodo->setGeometry(108, 14, 49, 21);
    Label1->setBuddy(periodo);
    Label2 = new QLabel(QStringLiteral("(mmaa)"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(164, 18, 40, 16);
    // The places above suit 8-point Tahoma; where the font at hand is wider, the labels take
    // the width of their text and the box and the second label move right to make room.
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());
    periodo->move(std::max(periodo->x(), Label1->geometry().right() + 3), periodo->y());
    Label2->setGeometry(std::max(Label2->x(), periodo->geometry().right() + 8), Label2->y(),
                        std::max(Label2->width(), Label2->sizeHint().width()), Label2->height());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setGeometry(16, 46, 310, 132);
    Memo1->setAccessibleName(QStringLiteral("Progreso del envio"));
    widgets::closeOnEscape(this);

    // Shown during a sending: the rows sent so far, and the way to stop it.
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Avance del envio"));
    ProgressBar1->setGeometry(16, 182, 310, 18);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();

    Button1 = new QPushButton(QStringLiteral("Procesar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(16, 208, 100, 25);
    Button2 = new QPushButton(QStringLiteral("Imprimir Boleta"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(226, 208, 100, 25);
    Button2->hide();
    Button3 = new QPushButton(QStringLiteral("Cancelar"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(121, 208, 100, 25);
    Button3->hide();

    impb = new QLineEdit(this);
    impb->setObjectName(QStringLiteral("impb"));
    impb->setReadOnly(true);
    impb->hide();
    setImpb(db::Money());

    setTabOrder(periodo, Button1);
    setTabOrder(Button1, Button2);

    // The search filter goes first so that the window's filter, installed after it, screens
    // the box's keys before it: while sending, F2 and Alt+Down beep like every other key.
    widgets::alPedirBusqueda(periodo, [this] { periodoDblClick(); });
    periodo->installEventFilter(this);
    Button1->installEventFilter(this);
    // A click reaches "Procesar" after the period's checks ran on leaving the box; when they
    // sent the focus back into the box (a failed check, "No") the click does nothing, and when
    // "Si" already sent the period on the way out, the same click does not send it twice.
    connect(Button1, &QPushButton::clicked, this, [this] {
        const bool yaEnviado = clicProcesar_ == ClicProcesar::Recibido;
        clicProcesar_ = ClicProcesar::Ninguno;
        if (!yaEnviado && !periodo->hasFocus()) Button1Click();
    });
    connect(Button2, &QPushButton::clicked, this, &TFexporta::Button2Click);
    connect(Button3, &QPushButton::clicked, this, [this] { cancelar_ = true; });
    widgets::atajo(this, Button1, QKeySequence(Qt::ALT | Qt::Key_P));
    widgets::atajo(this, Button2, QKeySequence(Qt::ALT | Qt::Key_I));
    widgets::atajo(this, Button3, QKeySequence(Qt::ALT | Qt::Key_C));

    FormCreate();
}

TFexporta::~TFexporta() = default;

void TFexporta::FormCreate() {
    if (conexionNorvalia.abierta()) {
        conectado_ = true;
        return;
    }
    try {
        conexionNorvalia.abrir();
        conectado_ = true;
    } catch (const std::exception& e) {
        conectado_ = false;
        setProperty("cerrarAlCrear", true);
        // The cause tells a server to try again later from one that must be fixed first
        // (no encryption, a login that exposes the password, a wrong name or password).
        modal::message(this, mensajeSinConexionNorvalia(e));
        // The main window does not show a window in this state; one opened in any other way
        // closes itself as soon as control returns to the event loop.
        QMetaObject::invokeMethod(this, &TFexporta::cerrarPorFaltaDeConexion, Qt::QueuedConnection);
    }
}

void TFexporta::cerrarPorFaltaDeConexion() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

bool TFexporta::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Button1) {
        // The press that moved the focus out of the box reaches the button after the checks;
        // any later press or key on it is a new action of the user.
        if (event->type() == QEvent::MouseButtonPress)
            clicProcesar_ = clicProcesar_ == ClicProcesar::Pendiente ? ClicProcesar::Recibido : ClicProcesar::Ninguno;
        else if (event->type() == QEvent::KeyPress)
            clicProcesar_ = ClicProcesar::Ninguno;
    }
    if (watched == periodo) {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (enviando_ || !teclaDePeriodo(static_cast<QKeyEvent*>(event))) {
                    QApplication::beep();
                    return true;
                }
                break;
            case QEvent::FocusOut: {
                // Leaving the box for another control of this window (Tab, a click on a button);
                // not a switch to another window, a popup, or the window closing.
                QWidget* nuevo = QApplication::focusWidget();
                if (!cerrando_ && !enviando_ && nuevo && nuevo != periodo && isAncestorOf(nuevo)) {
                    saliendoPorClicEnProcesar_ =
                        nuevo == Button1 && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
                    periodoExit();
                    saliendoPorClicEnProcesar_ = false;
                }
                break;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFexporta::closeEvent(QCloseEvent* event) {
    if (enviando_) {
        // The sending uses the window's transactions: it stops first, and the window stays.
        cancelar_ = true;
        event->ignore();
        return;
    }
    cerrando_ = true;
    QWidget::closeEvent(event);
}

void TFexporta::volverAlPeriodo() { periodo->setFocus(Qt::OtherFocusReason); }

void TFexporta::setImpb(db::Money valor) {
    impb_ = valor;
    impb->setText(db::textoImporte(valor, QStringLiteral("###,##0.00")));
}

void TFexporta::agregarProgreso(const QString& linea) {
    Memo1->appendPlainText(linea);
    // The sending runs without returning to the event loop: paint each line as it comes.
    Memo1->repaint();
}

void TFexporta::periodoDblClick() {
    buscar(this, QStringLiteral("periodo"),
           [this](TFbuscador& dialogo) { periodo->setText(dialogo.campo(QStringLiteral("periodo")).asString()); });
}

void TFexporta::periodoExit() {
    const envio::ChequeoPeriodo chequeo = envio::chequearPeriodo(periodo->text(), QDate::currentDate().year());
    if (chequeo.periodo != periodo->text()) periodo->setText(chequeo.periodo);
    if (chequeo.estado != envio::EstadoPeriodo::Correcto) {
        modal::message(this, chequeo.mensaje());
        volverAlPeriodo();
        return;
    }
    // Only reads are left to end here; a completed sending has already committed and ended it.
    const db::UnitOfWork consulta(texporta);
    const envio::EstadoLocalPeriodo estado = envio::estadoLocalPeriodo(texporta, periodo->text());
    if (estado == envio::EstadoLocalPeriodo::NoLiquidado) {
        modal::message(this, QStringLiteral("El periodo no esta liquidado"));
        volverAlPeriodo();
    } else if (estado == envio::EstadoLocalPeriodo::Enviado) {
        const int respuesta = MsgBox(QStringLiteral("Periodo Enviado."),
                                     QStringLiteral("El periodo ya esta liquidado y enviado.Reenvia el periodo?"),
                                     mtConfirmation, {QStringLiteral("Si"), QStringLiteral("No")}, 1);
        if (respuesta == 0) {
            // The focus goes on where the user sent it: back in the box, leaving it again
            // would ask again.
            if (saliendoPorClicEnProcesar_) clicProcesar_ = ClicProcesar::Pendiente;
            Button1Click();
        } else {
            volverAlPeriodo();
        }
    }
}

void TFexporta::Button1Click() {
    if (enviando_) return;
    setImpb(db::Money());
    const envio::OpcionesEnvio opciones = envio::opcionesDelPrograma();
    // While it runs, nothing else of the window may use its transactions and statements, and
    // the program is busy: the events let through between blocks never free the window nor
    // run a signal's "Salir" (which closes the local database) before the sending has ended.
    struct Enviando {
        TFexporta& w;
        const modal::Anidado ocupado;
        explicit Enviando(TFexporta& v) : w(v) {
            w.enviando_ = true;
            w.cancelar_ = false;
            w.periodo->setReadOnly(true);
            w.Button2->setEnabled(false);
            w.Button3->show();
            w.ProgressBar1->setValue(0);
            w.ProgressBar1->show();
        }
        ~Enviando() {
            w.enviando_ = false;
            w.periodo->setReadOnly(false);
            w.Button2->setEnabled(true);
            w.Button3->hide();
            w.Button3->setEnabled(true);
        }
    };
    envio::ResultadoEnvio r;
    {
        Enviando guardia(*this);
        envio::EnvioPeriodo envio(texporta, Tnorvalia);
        r = envio.enviar(periodo->text(), opciones, *this);
    }
    if (r.fin == envio::FinEnvio::Completo) {
        setImpb(r.importeDeposito());
        Button2->show();
    } else if (r.fin == envio::FinEnvio::Cancelado) {
        // The lines above told what had gone when it was stopped; all of it was undone, and
        // the log and the bar end saying so.
        agregarProgreso(QStringLiteral("Envío cancelado: no quedó nada enviado ni guardado."));
        ProgressBar1->setValue(0);
        ProgressBar1->setFormat(QStringLiteral("Envío cancelado"));
    }
}

void TFexporta::progreso(const QString& linea) { agregarProgreso(linea); }

void TFexporta::mensaje(const QString& texto) { modal::message(this, texto); }

bool TFexporta::sobrescribir() {
    return MsgBox(QStringLiteral("Liquidacion"),
                  QStringLiteral("Ya existe una liquidacion de ese periodo ingresada.Sobreescribe la anterior?"),
                  mtInformation, {QStringLiteral("Si"), QStringLiteral("No")}, 1) == 0;
}

// Once the sending commits, it is not stopped any more.
void TFexporta::confirmando() { Button3->setEnabled(false); }

// The sending runs here, on the window's thread; between two blocks of rows the window
// repaints, moves the bar and takes a press of "Cancelar".
bool TFexporta::avance(int legajos, int totalLegajos, int lineas, int totalLineas) {
    ProgressBar1->setRange(0, std::max(1, totalLegajos + totalLineas));
    ProgressBar1->setValue(legajos + lineas);
    ProgressBar1->setFormat(QStringLiteral("%1 de %2 legajos, %3 de %4 lineas")
                                .arg(legajos)
                                .arg(totalLegajos)
                                .arg(lineas)
                                .arg(totalLineas));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !cancelar_;
}

void TFexporta::Button2Click() { imprimirBoletaDelEnvio(this, periodo->text(), impb_, texporta); }
