// The salary import and the report template parser on large and hostile inputs: wall time of
// the work and peak memory of the process, one child process per case.
//
//   build/bench/importa_bench              every case
//   build/bench/importa_bench filas 500000  one case, with its size
//   build/bench/importa_bench hoja 5000     CSV, LSD and F.931 through the real worksheet
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/modulo_database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "medir.h"
#include "modal/modal.h"
#include "report/reporttemplate.h"
#include "settlement/importa_archivo.h"
#include "settlement/liquidacion.h"
#include "settlement/rxliq.h"
#include "support/archivos_sueldos.h"
#include "support/testapp.h"

using namespace settlement;

namespace {

const char* kCuitEmpresa = "30712345679";

QString cuilNumero(int i) { return QStringLiteral("20%1").arg(i, 9, 10, QLatin1Char('0')); }

// Reads the file as the worksheet does, plans it against `empleados` active employees and
// builds the preview's text.
void importar(const QString& ruta, int empleados, QString (*cuilDe)(int) = cuilNumero) {
    std::vector<LineaDestino> destinos;
    destinos.reserve(size_t(empleados));
    for (int i = 0; i < empleados; ++i) destinos.push_back({i, cuilDe(i), QStringLiteral("EMPLEADO %1").arg(i)});
    size_t aplicados = 0, fuera = 0;
    qsizetype texto = 0;
    QString error;
    const double s = medir::segundos([&] {
        const ArchivoLeido archivo = leerSueldos(ruta, QString::fromLatin1(kCuitEmpresa));
        error = archivo.sueldos.error;
        const PlanSueldos plan = planificarSueldos(archivo.sueldos, destinos);
        aplicados = plan.aplicar.size();
        fuera = plan.noAplicadas.size();
        texto = resumenImportacion(archivo, plan).size();
    });
    std::printf("  %.2f s, %zu aplicados, %zu no aplicados, vista de %lld caracteres%s%s", s, aplicados, fuera,
                static_cast<long long>(texto), error.isEmpty() ? "" : ", error: ", error.toUtf8().constData());
}

QString escribir(const QTemporaryDir& dir, const char* nombre, const QByteArray& contenido) {
    QString ruta = dir.filePath(QString::fromLatin1(nombre));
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
        a += cuilNumero(i).toLatin1() + ";EMPLEADO " + QByteArray::number(i) + ";" +
             QByteArray::number(850000 + i % 1000) + ",37;" + QByteArray::number(i % 7) + "\r\n";
    return a;
}

// The employer's CUIT first on every line, as some payroll systems write it.
QByteArray archivoConCuit(int filas) {
    QByteArray a = "CUIT;CUIL;Apellido y nombre;Remuneracion\r\n";
    for (int i = 0; i < filas; ++i)
        a += QByteArray(kCuitEmpresa) + ";" + cuilNumero(i).toLatin1() + ";EMPLEADO " + QByteArray::number(i) +
             ";1000,00\r\n";
    return a;
}

// The company's employees as the payroll's legal files list them.
QList<archivos::Empleado> empleadosLegales(int n) {
    QList<archivos::Empleado> e;
    e.reserve(n);
    for (int i = 0; i < n; ++i)
        e.push_back({archivos::cuilValido(i), "EMPLEADO " + QByteArray::number(i), 85000000 + qint64{i} * 37,
                     qint64{i % 5} * 1000});
    return e;
}
QString cuilLegal(int i) { return archivos::cuilValido(i); }

QByteArray archivoLsd(int n) {
    return archivos::unir(archivos::lineasLsd(kCuitEmpresa, "202403", "SJ", empleadosLegales(n)));
}
QByteArray archivoF931(int n) { return archivos::unir(archivos::lineasF931(empleadosLegales(n))); }

// The road a clerk takes: the real worksheet with `n` active employees, each file imported
// twice ("Importar sueldos...", preview, "Aplicar"); the second import shows the import's own
// cost, the first also pays for the process's first dialog.
void hoja(int n, const QTemporaryDir& dir) {
    int argc = 1;
    char nombre[] = "importa_bench";
    char* argv[] = {nombre, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    TestApp app;
    {
        db::Transaction tr(DataModule1->ibd1);
        db::Statement st(DataModule1->ibd1, tr);
        st.setSql(QStringLiteral("insert into \"empresa\" (\"cuit\", \"nombre\") values ('%1', 'EMPRESA SA')")
                      .arg(kCuitEmpresa));
        st.execute();
        st.setSql(QStringLiteral(
            "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values (:c,:n,:a,-1)"));
        for (int i = 0; i < n; ++i) {
            st.setString(QStringLiteral("c"), archivos::cuilValido(i));
            st.setString(QStringLiteral("n"), QStringLiteral("EMPLEADO %1").arg(i));
            st.setInteger(QStringLiteral("a"), i % 2);
            st.execute();
        }
        tr.commit();
    }
    QByteArray csv = "CUIL;Apellido y nombre;Sueldo\r\n";
    for (const archivos::Empleado& e : empleadosLegales(n))
        csv += e.cuil.toLatin1() + ";" + e.nombre + ";" + QByteArray::number(e.centavos / 100) + "," +
               QByteArray::number(e.centavos % 100).rightJustified(2, '0') + "\r\n";
    const struct {
        const char* tipo;
        QString ruta;
    } archivosHoja[] = {{"CSV", escribir(dir, "hoja.csv", csv)},
                        {"LSD", escribir(dir, "hoja_lsd.txt", archivoLsd(n))},
                        {"F.931", escribir(dir, "hoja_f931.txt", archivoF931(n))}};

    auto* w = new TFliquidacion(nullptr);
    w->periodo->setText(QStringLiteral("0324"));
    w->show();
    QString ruta;
    QElapsedTimer reloj;
    qint64 vistaNs = 0;
    modal::setResponder([&](const modal::Request& r) {
        if (r.kind == modal::Kind::OpenFile) {
            *r.fileName = ruta;
            return 1;
        }
        if (r.kind == modal::Kind::Dialog) vistaNs = reloj.nsecsElapsed();
        return r.kind == modal::Kind::Dialog ? int(QDialog::Accepted) : 0;
    });
    std::printf("hoja de %d legajos activos: leer + vista, aplicar, en total (ms)\n", n);
    for (const auto& a : archivosHoja) {
        ruta = a.ruta;
        for (int vez = 1; vez <= 2; ++vez) {
            reloj.start();
            w->ImportarSueldosClick();
            const qint64 todoNs = reloj.nsecsElapsed();
            int sinSueldo = 0;
            for (int r = 0; r < w->Rxliq->recordCount(); ++r)
                if (w->Rxliq->asCurrency(r, settlement::rxliq::sueldo).isZero()) ++sinSueldo;
            std::printf("  %-5s %s: %7.1f  %7.1f  %7.1f   (lineas sin sueldo: %d, preguntas: %zu)\n", a.tipo,
                        vez == 1 ? "primera" : "otra vez", double(vistaNs) / 1e6, double(todoNs - vistaNs) / 1e6,
                        double(todoNs) / 1e6, sinSueldo, modal::log().size());
            modal::clearLog();
        }
    }
    std::printf(" ");
    delete w;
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
    if (nombre == "lsd") {
        std::printf("LSD de %d empleados (registros 01 a 05), todos legajos activos:\n", tamano);
        const QString ruta = escribir(dir, "lsd.txt", archivoLsd(tamano));
        return medir::enProcesoPropio([&] { importar(ruta, tamano, cuilLegal); });
    }
    if (nombre == "f931") {
        std::printf("F.931 de %d empleados, todos legajos activos:\n", tamano);
        const QString ruta = escribir(dir, "f931.txt", archivoF931(tamano));
        return medir::enProcesoPropio([&] { importar(ruta, tamano, cuilLegal); });
    }
    if (nombre == "hoja") return medir::enProcesoPropio([&] { hoja(tamano, dir); });
    if (nombre == "plantilla") {
        std::printf("plantilla con una linea \"font\" de %d caracteres:\n", tamano);
        return medir::enProcesoPropio([&] { plantilla(tamano); });
    }
    std::fprintf(stderr, "caso desconocido: %s (filas, cuit, separadores, lsd, f931, hoja, plantilla)\n",
                 nombre.c_str());
    return false;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a measurement that fails ends the program with its exception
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
    ok &= caso("lsd", 5000, dir);
    ok &= caso("f931", 5000, dir);
    ok &= caso("hoja", 5000, dir);
    ok &= caso("plantilla", 500 * 1024, dir);
    return ok ? 0 : 1;
}
