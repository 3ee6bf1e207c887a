#pragma once
#include <QMainWindow>
#include <QMargins>
#include <functional>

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

    QMdiArea* mdiArea() const { return mdi_; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool closing() const { return marcadoParaCerrar_; }

    // At most one window of each kind: shows the existing one or creates it.
    QWidget* AbrirForm(const QString& className, const std::function<QWidget*()>& create);
    QWidget* findChildWindow(const QString& name) const;

public slots:
    void FormShow();  // start checks; run once when first shown
    void Datos1Click();
    void Localidades1Click();
    void Afiliados2Click();
    void Conceptos1Click();
    void LiquidarConceptos1Click();
    void EnviarInformacion1Click();
    void ImprimirBoletadeposito1Click();
    void VerLiquidacionesenviadas1Click();
    void EnviarboletadepositoenPDF1Click();
    void ResumendeAportes1Click();
    void backup1Click();
    void RecuperarBackup1Click();
    void RecuperarBackupAutomatico1Click();
    void Ayuda2Click();
    void Salir1Click();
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

    QMdiArea* mdi_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* notaLabel_ = nullptr;
    int tag_ = kVersion;
    bool shownOnce_ = false;
    bool marcadoParaCerrar_ = false;
    bool sinPreguntar_ = false;    // the exit asks nothing: already decided, or asked by a signal
    QMargins marcoEncajado_;       // the frame the window is fitted to (fitted again when it changes)
    int escriturasAlEmpezar_ = 0;  // what the start-up itself wrote does not ask for a backup
    bool respaldado_ = false;      // the frame's close after "Salir" is the same exit
};

extern TFmenu* Fmenu;
