// The salary import and the report template parser on large and hostile inputs: wall time of
// the work and peak memory of the process, one child process per case.
//
//   build/bench/importa_bench              every case
//   build/bench/importa_bench filas 500000  one case, with its size
#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "medir.h"
#include "report/reporttemplate.h"
#include "settlement/importa_sueldos.h"

using namespace settlement;

namespace {

const char* kCuitEmpresa = "30712345679";

QString cuilNumero(int i) { return QStringLiteral("20%1").arg(i, 9, 10, QLatin1Char('0')); }

// Reads the file as the worksheet does, plans it against `empleados` active employees and
// builds the preview's text.
void importar(const QString& ruta, int empleados) {
    std::vector<LineaDestino> destinos;
    destinos.reserve(size_t(empleados));
    for (int i = 0; i < empleados; ++i) destinos.push_back({i, cuilNumero(i), QStringLiteral("EMPLEADO %1").arg(i)});
    size_t aplicados = 0, fuera = 0;
    qsizetype texto = 0;
    QString error;
    const double s = medir::segundos([&] {
        const ArchivoSueldos archivo = leerArchivoSueldos(ruta, QString::fromLatin1(kCuitEmpresa));
        error = archivo.error;
        const PlanSueldos plan = planificarSueldos(archivo, destinos);
        aplicados = plan.aplicar.size();
        fuera = plan.noAplicadas.size();
        texto = resumenPlan(plan).size();
    });
    std::printf("  %.2f s, %zu aplicados, %zu no aplicados, vista de %lld caracteres%s%s", s, aplicados, fuera,
                static_cast<long long>(texto), error.isEmpty() ? "" : ", error: ", error.toUtf8().constData());
}

QString escribir(const QTemporaryDir& dir, const char* nombre, const QByteArray& contenido) {
    const QString ruta = dir.filePath(QString::fromLatin1(nombre));
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size())
        throw std::runtime_error("no se pudo escribir el archivo de prueba");
    return ruta;
}

// A payroll file of `filas` employees, each once.
QByteArray archivoDeFilas(int filas) {
    QByteArray a = "CUIL;Apellido y nombre;Sueldo;Servicios\r\n";
    a.reserve(qsizetype(filas) * 48);
    for (int i = 0; i < filas; ++i)
        a += cuilNumero(i).toLatin1() + ";EMPLEADO " + QByteArray::number(i) + ";" + QByteArray::number(850000 + i % 1000) +
             ",37;" + QByteArray::number(i % 7) + "\r\n";
    return a;
}

// The employer's CUIT first on every line, as some payroll systems write it.
QByteArray archivoConCuit(int filas) {
    QByteArray a = "CUIT;CUIL;Apellido y nombre;Remuneracion\r\n";
    for (int i = 0; i < filas; ++i)
        a += QByteArray(kCuitEmpresa) + ";" + cuilNumero(i).toLatin1() + ";EMPLEADO " + QByteArray::number(i) + ";1000,00\r\n";
    return a;
}

void plantilla(int bytes) {
    QString texto = QStringLiteral("page 210 297\nfont 10 ");
    while (texto.size() < bytes) texto += QStringLiteral("bold ");
    texto += QStringLiteral("DejaVu Sans\ntext 1 1 10 10 left hola\n");
    int elementos = 0;
    const double s = medir::segundos([&] { elementos = int(report::parseTemplate(texto).elements.size()); });
    std::printf("  %.2f s, %d elemento", s, elementos);
}

bool caso(const std::string& nombre, int tamano, const QTemporaryDir& dir) {
    if (nombre == "filas") {
        std::printf("%d filas, todas de legajos activos:\n", tamano);
        const QString ruta = escribir(dir, "filas.csv", archivoDeFilas(tamano));
        return medir::enProcesoPropio([&] { importar(ruta, tamano); });
    }
    if (nombre == "cuit") {
        std::printf("%d lineas con encabezado CUIT;CUIL;Apellido y nombre;Remuneracion:\n", tamano);
        const QString ruta = escribir(dir, "cuit.csv", archivoConCuit(tamano));
        return medir::enProcesoPropio([&] { importar(ruta, tamano); });
    }
    if (nombre == "separadores") {
        std::printf("%d bytes de \";\" en una linea:\n", tamano);
        const QString ruta = escribir(dir, "separadores.csv", QByteArray(tamano, ';'));
        return medir::enProcesoPropio([&] { importar(ruta, 0); });
    }
    if (nombre == "plantilla") {
        std::printf("plantilla con una linea \"font\" de %d caracteres:\n", tamano);
        return medir::enProcesoPropio([&] { plantilla(tamano); });
    }
    std::fprintf(stderr, "caso desconocido: %s (filas, cuit, separadores, plantilla)\n", nombre.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Amounts as the program shows them where the system has no Spanish locale.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    if (argc >= 2) return caso(argv[1], argc >= 3 ? std::atoi(argv[2]) : 200000, dir) ? 0 : 1;
    bool ok = true;
    ok &= caso("filas", 200000, dir);
    ok &= caso("cuit", 5000, dir);
    ok &= caso("separadores", 10 * 1024 * 1024, dir);
    ok &= caso("plantilla", 500 * 1024, dir);
    return ok ? 0 : 1;
}
