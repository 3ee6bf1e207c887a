#pragma once
#include <chrono>
#include <QDate>
#include <QMainWindow>
#include <QMargins>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;

// The application's frame: an MDI window whose menu opens every other window.
class TFmenu : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kVersion = 6;

    explicit TFmenu(QWidget* parent = nullptr);
    ~TFmenu() override;

    QMdiArea* mdiArea() const { return mdi_; }
    bool closing() const { return marcadoParaCerrar_; }
    // The day the due-date reminder and the windows it opens work with; invalid: the clock's.
    void setHoy(const QDate& d) { hoy_ = d; }

    // At most one window of each kind: shows the existing one or creates it.
    QWidget* AbrirForm(const QString& className, const std::function<QWidget*()>& create);
    QWidget* findChildWindow(const QString& name) const;

public slots:
    void FormShow();  // start checks; run once when first shown
    void Datos1Click();
    void Localidades1Click();
    void CambiarEmpresa1Click();
    void TableroDelMes1Click();
    void ImportarCarpeta1Click();
    void BoletasSeleccionadas1Click();
    void Afiliados2Click();
    void Conceptos1Click();
    void LiquidarConceptos1Click();
    void EnviarInformacion1Click();
    void ImprimirBoletadeposito1Click();
    void VerLiquidacionesenviadas1Click();
    void EnviarboletadepositoenPDF1Click();
    void ResumendeAportes1Click();
    void Vencimientos1Click();
    void TasasdeInteres1Click();
    void ConstanciadeAportes1Click();
    void backup1Click();
    void RecuperarBackup1Click();
    void RecuperarBackupAutomatico1Click();
    void Ayuda2Click();
    void Salir1Click();
    // Closes every window of the open company through its own exit rules, then the frame, so
    // that start-up opens the company at `posicion`; false when a window was kept open.
    bool cambiarEmpresa(int posicion, bool abrirDatos = false);
    // The open company's name and CUIT go into the company list (the chooser shows them without
    // opening its database) and, when the installation keeps more than one company or this one
    // is on a server, into the caption. Run at start and whenever the company window closes.
    void nombrarEmpresa();
    // SIGTERM / SIGINT: what "Salir" does, once no message or question is open and no
    // backup, restore or sending runs (each ends first, a message it shows closed at once).
    void salirPorSenal();

protected:
    void showEvent(QShowEvent* e) override;
    // Closing the frame is "Salir": each open window first asks about its unsaved changes;
    // then the automatic backup, when the exit goes on.
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void FormCreate();
    void verificarEmpresa();
    void verificarVersion();
    // After the start checks: the periods that fall due soon or are overdue, if any.
    void recordarVencimientos();
    // A sending cut off in its commit, found at start: the union's server says what became of it.
    void resolverEnviosInterrumpidos();
    // A sending under way in the send window (a company change would cut it off).
    bool enviando() const;
    QAction* addItem(QMenu* menu, const QString& objectName, const QString& caption, void (TFmenu::*slot)());
    // Closes every child window, each asking about unsaved changes; false when the user kept one.
    bool cerrarVentanas();
    // Alt alone and F10 reach the menu bar; a window's own Alt keys win over the titles' letters.
    void prepararTeclado();
    // Covering the screen includes the frame the window manager adds, once it is known.
    void encajarMarco();
    void cerrarSinPreguntar();

    // How often an exit by signal looks again whether the work it waits for has ended.
    static constexpr int kEsperaDeTrabajoMs = 100;
    // How long the start waits for the union's server to tell about a sending cut off in its
    // commit: an unreachable server must not hold the start for the sending's whole time to answer.
    static constexpr std::chrono::seconds kPlazoConsultaAlIniciar{10};

    QMdiArea* mdi_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* notaLabel_ = nullptr;
    int tag_ = kVersion;
    QDate hoy_;
    bool shownOnce_ = false;
    bool marcadoParaCerrar_ = false;
    bool sinPreguntar_ = false;    // the exit asks nothing: already decided, or asked by a signal
    QMargins marcoEncajado_;       // the frame the window is fitted to (fitted again when it changes)
    int escriturasAlEmpezar_ = 0;  // what the start-up itself wrote does not ask for a backup
    bool respaldado_ = false;      // the frame's close after "Salir" is the same exit
    // Cleared as the frame goes: its children's last signals no longer reach it.
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

extern TFmenu* Fmenu;
