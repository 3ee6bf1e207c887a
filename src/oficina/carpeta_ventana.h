#pragma once
#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/empresas.h"
#include "oficina/carpeta_importa.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// "Importar carpeta...": a folder or several payroll files, one line per file with its company,
// period, employees, total of salaries and problems; "Aplicar" saves each company's period.
// The work is in carpeta_importa; the window keeps the choices and asks the questions.
class TFimportaCarpeta : public QWidget {
    Q_OBJECT
public:
    enum Columna { cArchivo, cEmpresa, cPeriodo, cEmpleados, cTotal, cProblemas, cColumnas };

    // Makes a company for a CUIT no company has, as "Empresas" makes one; nothing when not made.
    using CrearEmpresa = std::function<std::optional<empresas::Empresa>(QWidget* parent, const QString& cuit)>;
    using AlCambiar = oficina::AlCambiar;

    TFimportaCarpeta(std::vector<empresas::Empresa> todas, CrearEmpresa crear, AlCambiar alCambiar,
                     QWidget* parent = nullptr, const QDate& hoy = QDate::currentDate());

    // Reads these files (the window's "Elegir carpeta..." and "Elegir archivos..." end here).
    void cargar(const QStringList& rutas);
    const std::optional<oficina::VistaCarpeta>& vista() const { return vista_; }
    const std::optional<oficina::ResultadoCarpeta>& resultado() const { return resultado_; }

    QLineEdit* periodo = nullptr;
    QTableWidget* tabla = nullptr;
    QPlainTextEdit* detalle = nullptr;
    QPushButton* Carpeta = nullptr;
    QPushButton* Archivos = nullptr;
    QPushButton* Aplicar = nullptr;
    QPushButton* Informe = nullptr;
    QPushButton* Crear = nullptr;
    QPushButton* Salir = nullptr;

public slots:
    void CarpetaClick();
    void ArchivosClick();
    void AplicarClick();
    void InformeClick();
    void CrearClick();

private:
    void mostrar();
    void mostrarDetalle();
    std::set<int> elegirReemplazos(const oficina::VistaCarpeta& vista, const std::vector<int>& ya);

    std::vector<empresas::Empresa> empresas_;
    CrearEmpresa crear_;
    AlCambiar alCambiar_;
    QDate hoy_;
    QString ultimaCarpeta_;
    QStringList rutas_;
    std::optional<oficina::VistaCarpeta> vista_;
    std::optional<oficina::ResultadoCarpeta> resultado_;
};
