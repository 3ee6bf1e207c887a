#pragma once
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "core/empresas.h"
#include "oficina/tablero_datos.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tablero {
struct Relectura;
}

// "Tablero del mes": every company of the installation for one period, its state, amount and
// due date. Shows the index's summaries at once and re-reads the companies in the background,
// a few at a time; a row not read again yet says so. Never blocks while it reads.
class TFtablero : public QDialog {
    Q_OBJECT
public:
    enum Columna { cCuit, cNombre, cEmpleados, cEstado, cImporte, cVence, cDias, cCifras, cAviso, cColumnas };
    static constexpr int kAlaVez = 4;  // companies read at the same time

    // `lista` is the installation's list; `actual` the company open now (read first), -1 for
    // none; `alAbrir` opens the company at that position of the list as "Empresas" does.
    TFtablero(QWidget* parent, std::vector<empresas::Empresa> lista, int actual,
              std::function<void(int posicion)> alAbrir, const QDate& hoy = QDate::currentDate());
    ~TFtablero() override;

    // The companies chosen (whole rows), in the board's order: what batch actions take.
    std::vector<empresas::Empresa> seleccionadas() const;
    QString periodoElegido() const;
    void setAlAbrir(std::function<void(int posicion)> alAbrir) { alAbrir_ = std::move(alAbrir); }
    const std::vector<tablero::FilaTablero>& filas() const { return filas_; }
    // Companies still waiting for, or in, the background read.
    int pendientes() const { return pendientes_; }

    QComboBox* periodo = nullptr;
    QLineEdit* buscar = nullptr;
    QComboBox* estado = nullptr;
    QTableWidget* tabla = nullptr;
    QLabel* totalesTexto = nullptr;
    QLabel* progreso = nullptr;
    QPushButton* Abrir = nullptr;
    QPushButton* Releer = nullptr;
    QPushButton* Exportar = nullptr;
    QPushButton* Salir = nullptr;

signals:
    // The background read of every company ended (or was left with the period changed).
    void relecturaTerminada();

public slots:
    void AbrirClick();
    void ReleerClick();
    void ExportarClick();

private:
    tablero::Indice* indiceListo() const;
    void conectarIndice();
    void cargarPeriodo();
    void releer();
    void mostrarFila(int fila, const tablero::FilaTablero& f);
    void filtrar();
    void mostrarTotales();
    void leida(const tablero::Resumen& r);
    void aplicar(const tablero::Resumen& r);
    void cambioEnIndice(const QString& base, const QString& periodo);
    int filaDe(int posicion) const;
    std::vector<const tablero::FilaTablero*> visibles() const;

    std::vector<empresas::Empresa> lista_;
    int actual_;
    std::function<void(int)> alAbrir_;
    QDate hoy_;
    QDateTime desde_;
    std::vector<tablero::FilaTablero> filas_;
    std::shared_ptr<tablero::Relectura> relectura_;
    std::shared_ptr<tablero::Relectura> avisos_;  // the index's changes, looked up off this thread
    int pendientes_ = 0;
    bool conectado_ = false;
};

// Opens the board beside `parent` and returns at once.
TFtablero* abrirTablero(QWidget* parent, std::vector<empresas::Empresa> lista, int actual,
                        std::function<void(int posicion)> alAbrir, const QDate& hoy = QDate::currentDate());
