#include "app/menu.h"
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include "backup/backup.h"
#include "backup/backup_automatico.h"
#include "core/empresa_abierta.h"
#include "app/empresas_ventana.h"
#include "oficina/tablero_ventana.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "reference/empresa_datos.h"
#include "app/startup_checks.h"
#include "reglas/cuil.h"
#include "plataforma/interrupcion.h"
#include "core/modulo_database.h"
#include "core/modulo_norvalia.h"
#include "core/settings.h"
#include "app/window_registry.h"
#include "core/CustomMsgBox.h"
#include "data/transaction.h"
#include "reglas/vencimiento.h"
#include "vencimientos/vencimientos.h"
#include "vencimientos/vencimientos_datos.h"
#include "data/dberror.h"
#include "help/help.h"
#include "modal/modal.h"
#include "widgets/atajos.h"
#include "historial/constancia.h"
#include "oficina/boletas_lote_ventana.h"
#include "oficina/carpeta_tablero.h"
#include "oficina/carpeta_ventana.h"
#include "oficina/lote_ventana.h"
#include "envio/envio.h"
#include "norvalia/norvalia_store.h"
#include "envio/envio_datos.h"
#include "envio/exporta.h"

TFmenu* Fmenu = nullptr;

TFmenu::TFmenu(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Fmenu");
    setWindowTitle(QStringLiteral("Menu General  - Retenciones NORVALIA Cooperativas / Empresas"));
    setFont(QFont("Tahoma", 8));

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("ClientArea");
    mdi_->setBackground(QColor(0, 128, 128));  // teal
    setCentralWidget(mdi_);

    versionLabel_ = new QLabel(QStringLiteral("Aplicativo Version  %1").arg(kVersion));
    versionLabel_->setObjectName("Label1");
    QFont bold("Tahoma", 8);
    bold.setBold(true);
    versionLabel_->setFont(bold);
    notaLabel_ = new QLabel;
    notaLabel_->setObjectName("NotaConexion");
    // A long cause is cut at the window's edge instead of widening it; the tool tip has it whole.
    notaLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(versionLabel_);
    statusBar()->addWidget(notaLabel_, 1);

    QMenu* general = menuBar()->addMenu(QStringLiteral("&General"));
    general->setObjectName("General1");
    addItem(general, "Datos1", "&Datos Cooperativa / Empresa", &TFmenu::Datos1Click);
    addItem(general, "Localidades1", "&Localidades", &TFmenu::Localidades1Click);
    addItem(general, "CambiarEmpresa1", "&Cambiar de empresa...", &TFmenu::CambiarEmpresa1Click);
    addItem(general, "TableroDelMes1", "&Tablero del mes", &TFmenu::TableroDelMes1Click);
    addItem(general, "ImportarCarpeta1", "&Importar carpeta...", &TFmenu::ImportarCarpeta1Click);
    addItem(general, "BoletasSeleccionadas1", "&Boletas seleccionadas...", &TFmenu::BoletasSeleccionadas1Click);
    QAction* enviarSeleccionadas = general->addAction(QStringLiteral("&Enviar seleccionadas..."));
    enviarSeleccionadas->setObjectName("EnviarSeleccionadas1");
    connect(enviarSeleccionadas, &QAction::triggered, this, [this] {
        AbrirForm("TFenvioSeleccionadas", [] { return new TFenvioSeleccionadas(nullptr, empresa_abierta::lista()); });
    });

    QMenu* afiliados = menuBar()->addMenu(QStringLiteral("&Afiliados"));
    afiliados->setObjectName("Afiliados1");
    addItem(afiliados, "Afiliados2", "&Afiliados", &TFmenu::Afiliados2Click);
    addItem(afiliados, "Conceptos1", "&Conceptos", &TFmenu::Conceptos1Click)->setEnabled(false);

    QMenu* liquidacion = menuBar()->addMenu(QStringLiteral("&Liquidacion"));
    liquidacion->setObjectName("ImportarDatos1");
    addItem(liquidacion, "LiquidarConceptos1", "&Liquidar Conceptos", &TFmenu::LiquidarConceptos1Click);
    addItem(liquidacion, "EnviarInformacion1", "&Enviar Informacion a NORVALIA", &TFmenu::EnviarInformacion1Click);
    addItem(liquidacion, "ImprimirBoletadeposito1", "&Imprimir Boleta deposito", &TFmenu::ImprimirBoletadeposito1Click)
        ->setVisible(false);
    addItem(liquidacion, "VerLiquidacionesenviadas1", "&Ver Liquidaciones enviadas",
            &TFmenu::VerLiquidacionesenviadas1Click);
    addItem(liquidacion, "EnviarboletadepositoenPDF1", "Enviar &boleta deposito en PDF",
            &TFmenu::EnviarboletadepositoenPDF1Click);
    addItem(liquidacion, "ResumendeAportes1", "&Resumen de aportes", &TFmenu::ResumendeAportes1Click);
    addItem(liquidacion, "Vencimientos1", "Ve&ncimientos", &TFmenu::Vencimientos1Click);
    addItem(liquidacion, "ConstanciadeAportes1", "&Constancia de aportes...", &TFmenu::ConstanciadeAportes1Click);

    QMenu* mant = menuBar()->addMenu(QStringLiteral("&Mantenimiento"));
    mant->setObjectName("Mantenimiento1");
    addItem(mant, "backup1", "&Backup", &TFmenu::backup1Click);
    addItem(mant, "RecuperarBackup1", "&Recuperar Backup", &TFmenu::RecuperarBackup1Click);
    addItem(mant, "RecuperarBackupAutomatico1", "Recuperar backup &automatico...",
            &TFmenu::RecuperarBackupAutomatico1Click);
    addItem(mant, "TasasdeInteres1", "&Tasas de interes", &TFmenu::TasasdeInteres1Click);

    QMenu* ayuda = menuBar()->addMenu(QStringLiteral("A&yuda"));
    ayuda->setObjectName("Ayuda1");
    addItem(ayuda, "Ayuda2", "&Ayuda", &TFmenu::Ayuda2Click);

    // "Salir" is a top-level entry that acts at once.
    QAction* salir = menuBar()->addAction(QStringLiteral("&Salir"));
    salir->setObjectName("Salir1");
    connect(salir, &QAction::triggered, this, &TFmenu::Salir1Click);

    prepararTeclado();

    FormCreate();
    escriturasAlEmpezar_ = automaticos::escrituras(backup::BackupConfig::fromSettings());
}

namespace {
// Alt pressed and released alone puts the menu bar under the keyboard, as on the desktops the
// office knows; Qt's own style here leaves it to the mouse.
class MenuConAlt : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
}  // namespace

void TFmenu::prepararTeclado() {
    auto* estilo = new MenuConAlt;
    estilo->setParent(menuBar());
    menuBar()->setStyle(estilo);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] { menuBar()->setActiveAction(menuBar()->actions().first()); });
    widgets::cederAtajosDeVentanas(menuBar());
}

QAction* TFmenu::addItem(QMenu* menu, const QString& objectName, const QString& caption, void (TFmenu::*slot)()) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(objectName);
    connect(a, &QAction::triggered, this, slot);
    return a;
}

void TFmenu::ConstanciadeAportes1Click() { constancia::mostrar(this); }

void TFmenu::FormCreate() {
    // A normal window covering the whole screen, not a maximised one.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        setGeometry(r);
        move(r.topLeft());
    } else {
        resize(656, 749);
    }
    help::setApplicationHelpFile(Settings::current().sharedDir + "/ayuda.html");
}

// The window covers the screen frame included: the title bar and borders the window manager
// adds would otherwise push the status bar, with the version, below the screen's edge. The
// frame is known only once the window is on screen, and it is fitted again if it changes.
void TFmenu::encajarMarco() {
    if (!windowHandle() || isMaximized() || isFullScreen() || !screen()) return;
    const QMargins m = windowHandle()->frameMargins();
    if (m.isNull() || m == marcoEncajado_) return;
    marcoEncajado_ = m;
    setGeometry(screen()->availableGeometry().marginsRemoved(m));
}

void TFmenu::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    encajarMarco();
}

void TFmenu::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    encajarMarco();
    if (shownOnce_) return;
    shownOnce_ = true;
    // After the window is on screen, so that the start messages sit over it.
    QTimer::singleShot(0, this, &TFmenu::FormShow);
}

void TFmenu::FormShow() {
    // A signal can end the program before these queued checks run: "Salir" has closed the
    // database by then, and there is nothing left to check or show.
    if (!DataModule1->ibd1.isOpen()) return;
    automaticos::avisarFalloAnterior(this, backup::BackupConfig::fromSettings());
    verificarEmpresa();
    if (tag_ != 0) verificarVersion();
    // Before the reminders: a sending found received marks its period.
    if (!marcadoParaCerrar_) resolverEnviosInterrumpidos();
    if (!marcadoParaCerrar_) recordarVencimientos();
}

void TFmenu::resolverEnviosInterrumpidos() {
    envio::OpcionesEnvio op = envio::opcionesDelPrograma();
    op.plazoRespuesta = std::min<std::chrono::milliseconds>(op.plazoRespuesta, kPlazoConsultaAlIniciar);
    envio::Resolucion resolucion;
    try {
        const norvalia::Conexion servidor(DataModule2->base_norvalia);
        resolucion = envio::resolverInterrumpidos(DataModule1->ibd1, servidor, op);
    } catch (const std::exception&) {
        // A database that cannot be read here fails the same way at the next sending, which says why.
        return;
    }
    if (!resolucion.mensajes.isEmpty()) modal::message(this, resolucion.mensajes.join(QStringLiteral("\n\n")));
}

void TFmenu::recordarVencimientos() {
    const QDate dia = hoy_.isValid() ? hoy_ : QDate::currentDate();
    std::vector<vencimiento::Aviso> avisos;
    try {
        db::Transaction tr(DataModule1->ibd1);
        avisos = vencimiento::avisos(vencimientos_datos::estados(vencimientos_datos::leerPeriodos(tr)), dia);
    } catch (const db::DbError&) {
        // A reminder that cannot be read must not stand in the way of the day's work.
        return;
    }
    if (avisos.empty()) return;
    const QStringList botones{QStringLiteral("Ver vencimientos"), QStringLiteral("Cerrar")};
    if (MsgBox(QStringLiteral("Vencimientos"), vencimiento::textoRecordatorio(avisos), mtWarning, botones, 1) != 0)
        return;
    if (auto* w = qobject_cast<TFvencimientos*>(AbrirForm("TFvencimientos", windows::factory("TFvencimientos"))))
        w->setHoy(hoy_);
}

void TFmenu::verificarEmpresa() {
    if (!hayEmpresa(DataModule1->sqldm))
        modal::message(this, QStringLiteral("Recuerde ingresar los datos generales de la cooperativa.\n"
                                            "Puede hacerlo desde el menu general - datos cooperativa"));
}

void TFmenu::verificarVersion() {
    norvalia::Conexion servidor(DataModule2->base_norvalia);
    try {
        const std::optional<int> version = norvalia::versionDelServidor(servidor);
        if (version && *version != tag_) {
            const Settings& s = Settings::current();
            modal::message(
                this, QStringLiteral("Hay una nueva Version del Aplicativo.\nDescarguela e instale la nueva version.\n"
                                     "Ante cualquier inconveniente comunicarse al telefono ") +
                          s.supportPhone + QStringLiteral("\no al siguiente mail: ") + s.supportEmail);
            marcadoParaCerrar_ = true;
        }
        notaLabel_->clear();
        notaLabel_->setToolTip(QString());
    } catch (const db::DbError& e) {
        // The office must be able to work without the union's server: note it quietly, with
        // the cause (a server that refuses clear text is not one to wait for).
        const QString frase = db::fraseDeCausa(db::causaDe(e));
        notaLabel_->setText(QStringLiteral("Sin conexion con NORVALIA: no se verifico la version.") +
                            (frase.isEmpty() ? QString() : QLatin1Char(' ') + frase));
        notaLabel_->setToolTip(mensajeSinConexionNorvalia(e));
    }
    if (marcadoParaCerrar_) cerrarSinPreguntar();
}

QWidget* TFmenu::findChildWindow(const QString& name) const {
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == name) return sub->widget();
    return nullptr;
}

QWidget* TFmenu::AbrirForm(const QString& className, const std::function<QWidget*()>& create) {
    const QString name = className.mid(1);
    if (QWidget* existing = findChildWindow(name)) {
        auto* sub = qobject_cast<QMdiSubWindow*>(existing->parentWidget());
        if (sub) {
            sub->showNormal();
            mdi_->setActiveSubWindow(sub);
        }
        existing->show();
        return existing;
    }
    QWidget* w = create();
    if (!w) return nullptr;
    // A window that decided at creation that it cannot work (no connection) closes itself.
    if (w->property("cerrarAlCrear").toBool()) {
        delete w;
        return nullptr;
    }
    w->setObjectName(name);
    windows::liberarAlCerrar(w);
    const QSize disenado = w->size();  // what the window was made at
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    windows::liberarAlCerrar(sub);
    sub->setWindowTitle(w->windowTitle());
    connect(w, &QObject::destroyed, sub, [sub] { sub->close(); });
    w->show();
    sub->adjustSize();
    // adjustSize takes a laid-out window down to its layout's smallest wish, which cuts a
    // table's columns; it opens at least at the size it was made for.
    if (w->width() < disenado.width() || w->height() < disenado.height())
        sub->resize(sub->size() + (disenado.expandedTo(w->size()) - w->size()));
    // Child windows open centred in the frame.
    const QRect area = mdi_->viewport()->rect();
    sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return w;
}

void TFmenu::Datos1Click() {
    QWidget* w = AbrirForm("TFempresas", windows::factory("TFempresas"));
    // Its name or CUIT may have changed: the caption and the company list follow.
    if (w && !w->property("nombraEmpresa").toBool()) {
        w->setProperty("nombraEmpresa", true);
        connect(w, &QObject::destroyed, [this, vivo = vivo_] {
            if (*vivo) nombrarEmpresa();
        });
    }
}

TFmenu::~TFmenu() { *vivo_ = false; }

void TFmenu::nombrarEmpresa() {
    auto& lista = empresa_abierta::lista();
    const int actual = empresa_abierta::actual();
    if (actual < 0 || actual >= int(lista.size()) || !DataModule1 || !DataModule1->ibd1.isOpen()) return;
    empresa_datos::Empresa datos;
    try {
        db::UnitOfWork tr(DataModule1->ibd1);
        datos = empresa_datos::DatosEmpresa(tr).cargar();
    } catch (const db::DbError&) {
        return;
    }
    empresas::Empresa& e = lista[size_t(actual)];
    const bool variasOServidor = lista.size() > 1 || e.enServidor();
    if (e.cuit != datos.cuit.trimmed() || e.nombre != datos.nombre.trimmed()) {
        e.cuit = datos.cuit.trimmed();
        e.nombre = datos.nombre.trimmed();
        if (variasOServidor) empresa_abierta::guardarLista();
    }
    if (variasOServidor) setWindowTitle(empresas::titulo(e.nombre, e.cuit));
}
void TFmenu::Localidades1Click() { AbrirForm("TFlocalidad", windows::factory("TFlocalidad")); }
void TFmenu::Afiliados2Click() { AbrirForm("TFlegajos", windows::factory("TFlegajos")); }
void TFmenu::Conceptos1Click() { AbrirForm("TFconceptos", windows::factory("TFconceptos")); }
void TFmenu::LiquidarConceptos1Click() { AbrirForm("TFliquidacion", windows::factory("TFliquidacion")); }
void TFmenu::EnviarInformacion1Click() { AbrirForm("TFexporta", windows::factory("TFexporta")); }
void TFmenu::ImprimirBoletadeposito1Click() { AbrirForm("TFimpboleta", windows::factory("TFimpboleta")); }
void TFmenu::Vencimientos1Click() { AbrirForm("TFvencimientos", windows::factory("TFvencimientos")); }
void TFmenu::TasasdeInteres1Click() { AbrirForm("TFtasas", windows::factory("TFtasas")); }
void TFmenu::ResumendeAportes1Click() { AbrirForm("TFresumen", windows::factory("TFresumen")); }
void TFmenu::VerLiquidacionesenviadas1Click() { AbrirForm("TFvcheque", windows::factory("TFvcheque")); }
void TFmenu::EnviarboletadepositoenPDF1Click() { AbrirForm("TFenvboleta", windows::factory("TFenvboleta")); }

bool TFmenu::enviando() const {
    const auto* w = qobject_cast<TFexporta*>(findChildWindow(QStringLiteral("Fexporta")));
    return w && w->enviando();
}

void TFmenu::ImportarCarpeta1Click() {
    AbrirForm("TFimportaCarpeta", [] {
        // A CUIT no company has is made into one as "Empresas" makes it, beside the installation's database.
        auto crear = [](QWidget* parent, const QString& cuit) -> std::optional<empresas::Empresa> {
            const std::optional<int> i = agregarEmpresaNueva(parent, cuil::toShown(cuit), carpetaDeEmpresasNuevas());
            if (!i) return std::nullopt;
            return empresa_abierta::lista()[size_t(*i)];
        };
        return new TFimportaCarpeta(empresa_abierta::lista(), crear, oficina::carpeta_tablero::periodoGrabado);
    });
}

void TFmenu::BoletasSeleccionadas1Click() {
    AbrirForm("TFboletasLote",
              [] { return new TFboletasLote(empresa_abierta::lista(), {}, oficina::carpeta_tablero::boletaHecha); });
}

void TFmenu::CambiarEmpresa1Click() {
    // Changing company closes the send window, which would cut the sending off.
    if (enviando()) {
        modal::message(this, QStringLiteral("No se puede cambiar de empresa mientras se envia un periodo a NORVALIA.\n"
                                            "Espere a que termine el envio y vuelva a intentarlo."));
        return;
    }
    // The chooser is a child of this window: it never answers after the window is gone.
    abrirEleccionDeEmpresa(this, [this](const empresa_abierta::Cambio& c) {
        if (c.posicion != empresa_abierta::actual()) cambiarEmpresa(c.posicion, c.abrirDatos);
    });
}

void TFmenu::TableroDelMes1Click() {
    if (auto* abierto = findChild<TFtablero*>()) {
        abierto->raise();
        abierto->activateWindow();
        return;
    }
    // "Abrir" on the board acts as "Empresas" does, once the board's click has returned.
    const QDate hoy = hoy_.isValid() ? hoy_ : QDate::currentDate();
    abrirTablero(
        this, empresa_abierta::lista(), empresa_abierta::actual(),
        [this](int posicion) {
            QTimer::singleShot(0, this, [this, posicion] {
                if (posicion == empresa_abierta::actual()) return;
                if (enviando()) {
                    modal::message(
                        this, QStringLiteral("No se puede cambiar de empresa mientras se envia un periodo a NORVALIA.\n"
                                             "Espere a que termine el envio y vuelva a intentarlo."));
                    return;
                }
                cambiarEmpresa(posicion, false);
            });
        },
        hoy);
}

bool TFmenu::cambiarEmpresa(int posicion, bool abrirDatos) {
    if (!sinPreguntar_ && !cerrarVentanas()) return false;
    empresa_abierta::pedirCambio(posicion, abrirDatos);
    sinPreguntar_ = true;
    Salir1Click();
    return true;
}

void TFmenu::backup1Click() { hacerBackup(this); }

namespace {
// A company on the office's server is restored there, by whoever runs the server.
bool empresaEnServidor(QWidget* parent) {
    const int actual = empresa_abierta::actual();
    if (actual < 0 || actual >= int(empresa_abierta::lista().size()) ||
        !empresa_abierta::lista()[size_t(actual)].enServidor())
        return false;
    modal::message(parent, QStringLiteral("La empresa esta en el servidor de la oficina: sus backups los recupera "
                                          "quien administra ese servidor."));
    return true;
}
}  // namespace

void TFmenu::RecuperarBackup1Click() {
    if (empresaEnServidor(this)) return;
    // The restored database replaces whatever a window had not saved.
    if (recuperarBackup(this)) cerrarSinPreguntar();
}

void TFmenu::RecuperarBackupAutomatico1Click() {
    if (empresaEnServidor(this)) return;
    // The restored database replaces whatever a window had not saved. The list is a child of
    // this window: it never answers after the window is gone.
    automaticos::recuperar(this, backup::BackupConfig::fromSettings(), [this] { cerrarSinPreguntar(); });
}

void TFmenu::Ayuda2Click() { help::HtmlHelp(this, QString(), help::HH_DISPLAY_TOC, 0); }

void TFmenu::salirPorSenal() {
    // Work under way that can stop without losing anything (a sending before its commit) stops.
    interrupcion::solicitar();
    // A signal comes from a session that ends or from an administrator: nobody is there to
    // answer whether unsaved changes may go, and a question would hold the program until it
    // is killed outright. So windows close without asking.
    sinPreguntar_ = true;
    // A message or question still open ends as if cancelled, so that the handler that opened
    // it returns first; then the same steps as "Salir".
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (QWidget* abierto = QApplication::activeModalWidget()) {
        if (auto* dialogo = qobject_cast<QDialog*>(abierto))
            dialogo->done(QDialog::Rejected);
        else
            abierto->close();
        QTimer::singleShot(0, this, &TFmenu::salirPorSenal);
        return;
    }
    if (modal::ocupado()) {
        // Work that lets events run (a backup or a restore waiting for its tool, a sending
        // between two blocks) ends first, with its outcome saved or undone as it would be
        // without the signal. Looked at again shortly: a message or question that work shows
        // meanwhile ends as above instead of waiting for a person.
        QTimer::singleShot(kEsperaDeTrabajoMs, this, &TFmenu::salirPorSenal);
        return;
    }
    Salir1Click();
}

bool TFmenu::cerrarVentanas() {
    mdi_->closeAllSubWindows();
    // A window freed on closing may stay in the list until its handlers return; a window the
    // user kept is still visible.
    for (const QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->isVisible()) return false;
    return true;
}

void TFmenu::cerrarSinPreguntar() {
    sinPreguntar_ = true;
    close();
}

void TFmenu::closeEvent(QCloseEvent* e) {
    if (!sinPreguntar_ && !cerrarVentanas()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
    // The exit goes on: the automatic backup, once (the frame's close after "Salir" is the same exit).
    if (!e->isAccepted() || respaldado_) return;
    respaldado_ = true;
    automaticos::alSalir(backup::BackupConfig::fromSettings(), escriturasAlEmpezar_);
}

void TFmenu::Salir1Click() {
    if (!sinPreguntar_ && !cerrarVentanas()) return;
    sinPreguntar_ = true;
    try {
        DataModule1->ibt1.rollback();
    } catch (const db::DbError&) {
    }
    DataModule1->ibd1.close();
    close();
}
