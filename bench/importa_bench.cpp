// The salary import and the report template parser on large and hostile inputs: wall time of
// the work and peak memory of the process, one child process per case.
//
//   build/bench/importa_bench              every case
//   build/bench/importa_bench filas 500000  one case, with its size
//   build/bench/importa_bench hoja 5000     CSV, LSD and F.931 through the real worksheet
//   build/bench/importa_bench csv 50        a CSV of 50 MB through the real worksheet
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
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

// The processor time of the process so far (user and system), which a loaded machine does
// not stretch as it stretches the wall time.
double segundosDeCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The company and `n` active employees, every other one a member, in the local database.
void sembrar(int n) {
    db::Transaction tr(DataModule1->ibd1);
    db::Statement st(DataModule1->ibd1, tr);
    st.setSql(
        QStringLiteral("insert into \"empresa\" (\"cuit\", \"nombre\") values ('%1', 'EMPRESA SA')").arg(kCuitEmpresa));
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

// Runs `trabajo` from the event loop while a timer of 1 ms ticks, as a window's handler runs;
// gives the longest stretch between two ticks: the longest the window's events waited.
qint64 mayorEsperaNs(const std::function<void()>& trabajo) {
    QElapsedTimer desdeTic;
    qint64 mayor = 0;
    QTimer vigia;
    vigia.setTimerType(Qt::PreciseTimer);
    vigia.setInterval(1);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        mayor = std::max(mayor, desdeTic.nsecsElapsed());
        desdeTic.start();
    });
    QEventLoop bucle;
    QTimer::singleShot(20, &bucle, [&] {
        trabajo();
        QTimer::singleShot(20, &bucle, &QEventLoop::quit);
    });
    desdeTic.start();
    vigia.start();
    bucle.exec();
    return mayor;
}

// The road a clerk takes: the real worksheet with `n` active employees, each file imported
// twice ("Importar sueldos...", preview, "Aplicar"); the second import shows the import's own
// cost, the first also pays for the process's first dialog. Each import also gives the longest
// stretch in which the window's events waited.
void hoja(int n, const QTemporaryDir& dir) {
    int argc = 1;
    char nombre[] = "importa_bench";
    char* argv[] = {nombre, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    TestApp app;
    sembrar(n);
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
    std::printf("hoja de %d legajos activos: leer + vista, aplicar, en total, mayor espera sin eventos (ms)\n", n);
    for (const auto& a : archivosHoja) {
        ruta = a.ruta;
        for (int vez = 1; vez <= 2; ++vez) {
            qint64 todoNs = 0;
            const qint64 esperaNs = mayorEsperaNs([&] {
                reloj.start();
                w->ImportarSueldosClick();
                todoNs = reloj.nsecsElapsed();
            });
            int sinSueldo = 0;
            for (int r = 0; r < w->Rxliq->recordCount(); ++r)
                if (w->Rxliq->asCurrency(r, settlement::rxliq::sueldo).isZero()) ++sinSueldo;
            std::printf("  %-5s %s: %7.1f  %7.1f  %7.1f  %7.1f   (lineas sin sueldo: %d, preguntas: %zu)\n", a.tipo,
                        vez == 1 ? "primera" : "otra vez", double(vistaNs) / 1e6, double(todoNs - vistaNs) / 1e6,
                        double(todoNs) / 1e6, double(esperaNs) / 1e6, sinSueldo, modal::log().size());
            modal::clearLog();
        }
    }
    std::printf(" ");
    delete w;
}

// The worksheet's employees and the file's lines: `empleados` active employees (CUILs with a
// valid check digit), and a payroll export of about `megas` MB (CUIL as written, name, salary,
// services, adjustments) where one line in `cada` is one of them, in order, and the rest are
// people the company does not have.
QByteArray csvGrande(int megas, int empleados, int* cada) {
    const qsizetype bytes = qsizetype(megas) * 1024 * 1024;
    const qsizetype lineas = bytes / 58;
    *cada = int(std::max<qsizetype>(1, lineas / empleados));
    QByteArray a = "CUIL;Apellido y nombre;Sueldo;Servicios;Ajustes\r\n";
    a.reserve(bytes + 4096);
    QList<QByteArray> propios;
    for (int i = 0; i < empleados; ++i) {
        const QString c = archivos::cuilValido(i);
        propios << (c.left(2) + QLatin1Char('-') + c.mid(2, 8) + QLatin1Char('-') + c.right(1)).toLatin1();
    }
    char celda[64];
    for (qsizetype i = 0, propio = 0; a.size() < bytes; ++i) {
        if (i % *cada == 0 && propio < empleados) {
            a += propios[propio++];
        } else {
            std::snprintf(celda, sizeof celda, "27-%08lld-4", static_cast<long long>(50000000 + i));
            a += celda;
        }
        std::snprintf(celda, sizeof celda, ";APELLIDO NOMBRE %lld;", static_cast<long long>(i));
        a += celda;
        std::snprintf(celda, sizeof celda, "%d.%03d,%02d;%d;-%d,50\r\n", 850 + int(i % 100), int(i % 1000),
                      int(i % 100), int(i % 7), int(i % 20));
        a += celda;
    }
    return a;
}

// A large CSV through the real worksheet with 5,000 active employees: the time to the
// preview and to the end, and the longest stretch in which the window's events waited.
constexpr int kEmpleadosCsv = 5000;
void csvEnHoja(const QString& ruta, int cada) {
    const int n = kEmpleadosCsv;
    int argc = 1;
    char nombre[] = "importa_bench";
    char* argv[] = {nombre, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    TestApp app;
    sembrar(n);
    auto* w = new TFliquidacion(nullptr);
    w->periodo->setText(QStringLiteral("0324"));
    w->show();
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
    qint64 todoNs = 0;
    double cpu = 0;
    const qint64 esperaNs = mayorEsperaNs([&] {
        reloj.start();
        cpu = segundosDeCpu();
        w->ImportarSueldosClick();
        cpu = segundosDeCpu() - cpu;
        todoNs = reloj.nsecsElapsed();
    });
    int sinSueldo = 0;
    for (int r = 0; r < w->Rxliq->recordCount(); ++r)
        if (w->Rxliq->asCurrency(r, settlement::rxliq::sueldo).isZero()) ++sinSueldo;
    std::printf("CSV de %.1f MB (%d legajos activos, uno cada %d lineas) en la hoja:\n",
                double(QFileInfo(ruta).size()) / 1048576.0, n, cada);
    std::printf(
        "  hasta la vista %.2f s, en total %.2f s (procesador %.2f s), mayor espera sin eventos %.0f ms, lineas "
        "sin sueldo %d, preguntas %zu",
        double(vistaNs) / 1e9, double(todoNs) / 1e9, cpu, double(esperaNs) / 1e6, sinSueldo, modal::log().size());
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
    if (nombre == "csv") {
        // Written before the child starts: the file's bytes are not the import's memory.
        int cada = 0;
        const QString ruta = escribir(dir, "grande.csv", csvGrande(tamano, kEmpleadosCsv, &cada));
        return medir::enProcesoPropio([&] { csvEnHoja(ruta, cada); });
    }
    if (nombre == "plantilla") {
        std::printf("plantilla con una linea \"font\" de %d caracteres:\n", tamano);
        return medir::enProcesoPropio([&] { plantilla(tamano); });
    }
    std::fprintf(stderr, "caso desconocido: %s (filas, cuit, separadores, lsd, f931, hoja, csv, plantilla)\n",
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
    ok &= caso("csv", 50, dir);
    ok &= caso("plantilla", 500 * 1024, dir);
    return ok ? 0 : 1;
}
