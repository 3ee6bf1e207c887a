// The month's board against the "Empresas" chooser over many companies: local ones of 50 and of
// 5,000 employees, and ones on the office's server (NORVALIA_TEST_SERVER_OFICINA) reached through
// a relay with a round trip of its own. Each step is a process of its own:
//   tablero_bench generar <carpeta> [locales=300] [grandes=10] [servidor=0]
//   tablero_bench empresas <carpeta> [ida_y_vuelta_ms=40]
//   tablero_bench tablero <carpeta> [ida_y_vuelta_ms=40]
#include <sys/resource.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/empresa_abierta.h"
#include "app/empresas_ventana.h"
#include "core/empresas.h"
#include "core/settings.h"
#include "modal/modal.h"
#include "oficina/tablero_indice.h"
#include "oficina/tablero_ventana.h"
#include "server/proxy_demora.h"
#include "server/server_support.h"
#include "support/tablero_empresas.h"
#include "support/testdb.h"

namespace {

// The period every company is prepared for: the template's liquidacion and enviado rows and
// pasoDe's deposito row all use it.
const QString kPeriodo = QStringLiteral("1126");
// Read by servidor::desdeEntorno. When it yields nothing, generar refuses server companies and
// main starts no relay.
const QString kVariable = QStringLiteral("NORVALIA_TEST_SERVER_OFICINA");

// Peak resident size of this process so far; ru_maxrss is in kilobytes on Linux, so dividing by
// 1024 gives megabytes.
double picoMb() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0;
}

// A distinct eleven-digit CUIT per index: i = 7 gives "30" followed by "100000007", padded to nine
// digits with zeros.
QString cuitDe(int i) { return QStringLiteral("30%1").arg(100000000 + i, 9, 10, QLatin1Char('0')); }

// One company of `empleados` in a state that depends on `i`, written once and copied.
QString plantilla(const QString& carpeta, int empleados) {
    // One template per size, in "plantilla-50" or "plantilla-5000". When its database already
    // exists it is returned as is, so a later generar run skips creation and the inserts.
    const QString dir = QDir(carpeta).filePath(QStringLiteral("plantilla-%1").arg(empleados));
    QString base = QDir(dir).filePath(QStringLiteral("norvalia.fdb"));
    if (QFile::exists(base)) return base;
    QDir().mkpath(dir);
    testdb::createLocalDatabase(dir, false);
    // Employees and their lines in one statement each: ten thousand numbers from four digits.
    const QString numeros = QStringLiteral(
        "with d (n) as (select 0 from rdb$database union all select 1 from rdb$database union all select 2 from "
        "rdb$database union all select 3 from rdb$database union all select 4 from rdb$database union all select 5 "
        "from rdb$database union all select 6 from rdb$database union all select 7 from rdb$database union all "
        "select 8 from rdb$database union all select 9 from rdb$database), "
        "n (i) as (select a.n * 1000 + b.n * 100 + c.n * 10 + e.n from d a, d b, d c, d e) ");
    // %1 appears twice, and QString::arg fills every occurrence, so both inserts get the 0 to
    // 9,999 numbers. i < empleados keeps the first 50 or 5,000: one legajo and one liquidacion
    // line per employee (i = 42 gets CUIL "2099" + "0000042"), plus a single unsent enviado row.
    testdb::exec(base,
                 QStringLiteral("insert into \"legajos\" (\"cuil\", \"nombre\") %1 select '2099' || lpad(i, 7, '0'), "
                                "'EMPLEADO ' || i from n where i < %2;"
                                "insert into \"liquidacion\" %1 select '%3', '2099' || lpad(i, 7, '0'), 1000, 20, 10, "
                                "0, 0, 0 from n where i < %2;"
                                "insert into \"enviado\" values ('%3', '2026-12-01', %4, 0, null, 0, 0);")
                     .arg(numeros)
                     .arg(empleados)
                     .arg(kPeriodo)
                     .arg(empleados * 30));
    return base;
}

// The step the company `i` reached: saved, sent, slip printed, deposited.
QString pasoDe(int i, const QString& cuit) {
    // The template's company row is replaced by this company's CUIT and name.
    QStringList sql{
        QStringLiteral("delete from \"empresa\""),
        QStringLiteral("insert into \"empresa\" values ('%1', 'Empresa %2', '', '', '', '')").arg(cuit).arg(i)};
    // Steps add up by i % 4: i = 6 gives 2, so the period is marked sent and its slip printed but
    // gets no deposit, while i = 7 gets all three.
    const int paso = i % 4;
    if (paso >= 1) sql << "update \"enviado\" set \"enviado\" = 1, \"fecha_envio\" = '2026-12-02'";
    if (paso >= 2) sql << "update \"enviado\" set \"impresion\" = 1";
    if (paso >= 3) sql << QStringLiteral("insert into \"deposito\" values ('%1', '2026-12-05')").arg(kPeriodo);
    return sql.join(";\n") + ";";
}

int generar(const QString& carpeta, int locales, int grandes, int enServidor) {
    QDir().mkpath(carpeta);
    std::vector<empresas::Empresa> lista;
    // Both templates are built before any copy. i runs across local, large and server companies,
    // so CUITs differ and the cycle of steps carries on between groups.
    const QString chica = plantilla(carpeta, 50), grande = plantilla(carpeta, 5000);
    int i = 0;
    auto local = [&](const QString& origen) {
        const QString cuit = cuitDe(i);
        const QString dir = QDir(carpeta).filePath(QStringLiteral("empresas/%1").arg(cuit));
        QDir().mkpath(dir);
        const QString base = QDir(dir).filePath(QStringLiteral("norvalia.fdb"));
        // QFile::copy does not overwrite, so a database from an earlier run is removed first.
        QFile::remove(base);
        QFile::copy(origen, base);
        testdb::exec(base, pasoDe(i, cuit));
        lista.push_back({base, cuit, QStringLiteral("Empresa %1").arg(i), QString(), QString()});
        ++i;
    };
    for (int k = 0; k < locales; ++k) local(chica);
    for (int k = 0; k < grandes; ++k) local(grande);
    if (enServidor > 0) {
        const auto c = servidor::desdeEntorno(kVariable);
        // Companies already copied stay on disk, but norvalia.ini is not written when this returns
        // 2.
        if (!c) {
            std::fprintf(stderr, "NORVALIA_TEST_SERVER_OFICINA no esta definido\n");
            return 2;
        }
        // The server's folder is on this machine: each company is prepared here (its owner is
        // the embedded engine's user, so the server's user gets the reads) and moved there.
        for (int k = 0; k < enServidor; ++k) {
            const QString cuit = cuitDe(i);
            const QString archivo = QDir(c->carpeta).filePath(QStringLiteral("tablero_bench_%1.fdb").arg(cuit));
            const QString preparada = QDir(carpeta).filePath(QStringLiteral("servidor-%1.fdb").arg(cuit));
            QFile::remove(preparada);
            QFile::copy(chica, preparada);
            QStringList permisos;
            // Server reads go through the server's own user, so these six tables get select
            // granted to public.
            for (const char* t : {"empresa", "legajos", "liquidacion", "enviado", "deposito", "envio_pendiente"})
                permisos << QStringLiteral("grant select on \"%1\" to public").arg(t);
            testdb::exec(preparada, pasoDe(i, cuit) + permisos.join(";\n") + ";");
            QFile::remove(archivo);
            QFile::copy(preparada, archivo);
            QFile::remove(preparada);
            const QByteArray ruta = QFile::encodeName(archivo);
            // Hands the moved file to the firebird user and group with read-write for both. A
            // failing command returns 3, again before the list is written.
            if (std::system(("chown firebird:firebird '" + ruta + "' && chmod 660 '" + ruta + "'").constData()) != 0)
                return 3;
            // Server entries keep host:path with the server's user and password; lista() reroutes
            // them later.
            lista.push_back({c->host + ":" + archivo, cuit, QStringLiteral("Empresa %1").arg(i), c->usuario, c->clave});
            ++i;
        }
    }
    // The list is written once, after every company exists, in the order they were made.
    empresas::guardar(QDir(carpeta).filePath(QStringLiteral("norvalia.ini")), lista);
    std::printf("generadas %d empresas (%d de 50 locales, %d de 5.000 locales, %d en el servidor)\n", i, locales,
                grandes, enServidor);
    return 0;
}

// The list, with the server's companies through the relay.
std::vector<empresas::Empresa> lista(const QString& carpeta, int puertoRelevo) {
    std::vector<empresas::Empresa> l = empresas::leer(QDir(carpeta).filePath(QStringLiteral("norvalia.ini")));
    const auto c = servidor::desdeEntorno(kVariable);
    // Only server entries change, and only when the variable is set. "host:/ruta/x.fdb" with port
    // 5000 becomes "localhost/5000:/ruta/x.fdb", the text after the first colon being the path, so
    // every connection pays the relay's delay.
    for (empresas::Empresa& e : l)
        if (e.enServidor() && c)
            e.base = QStringLiteral("localhost/%1:%2").arg(puertoRelevo).arg(e.base.section(':', 1));
    return l;
}

// Waits while the window handles its events; `pausa` gets the longest the window took to
// handle one round of them (what a user would feel as the window stuck).
bool esperar(const std::function<bool()>& condicion, int ms, double* pausa) {
    // Loops until the condition holds or `ms` runs out, then returns false. Each round lets
    // pending events run for up to 20 ms, keeps the longest round seen and sleeps 2 ms, so one
    // slow event can push the pause above 20.
    QDeadlineTimer limite(ms);
    *pausa = 0;
    while (!condicion()) {
        if (limite.hasExpired()) return false;
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        *pausa = std::max(*pausa, double(t.nsecsElapsed()) / 1e6);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A QApplication rather than a core one, since both timed modes build widgets; initEmbedded
    // comes before any database is touched.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    testdb::initEmbedded();
    const QStringList args = app.arguments();
    // Needs at least a mode and a folder; otherwise exits with 2, as for an unknown mode.
    if (args.size() < 3) {
        std::fprintf(stderr, "uso: tablero_bench generar|empresas|tablero <carpeta> [...]\n");
        return 2;
    }
    const QString& modo = args[1];
    const QString carpeta = QDir(args[2]).absolutePath();
    // generar returns before any relay or list exists. Missing arguments take 300, 10 and 0, and a
    // text that is not a number becomes 0.
    if (modo == "generar")
        return generar(carpeta, args.value(3, "300").toInt(), args.value(4, "10").toInt(), args.value(5, "0").toInt());

    // The delay in ms given to the relay; it only matters for server companies.
    const int idaYVuelta = args.value(3, "40").toInt();
    std::unique_ptr<servidor::ProxyConDemora> relevo;
    // With no server variable there is no relay: port 0 is passed, and lista() leaves every entry
    // untouched.
    if (const auto c = servidor::desdeEntorno(kVariable))
        relevo = std::make_unique<servidor::ProxyConDemora>(servidor::puertoDelServidor(*c),
                                                            std::chrono::milliseconds(idaYVuelta));
    const std::vector<empresas::Empresa> l = lista(carpeta, relevo ? relevo->puerto() : 0);
    int enServidor = 0;
    for (const auto& e : l) enServidor += e.enServidor() ? 1 : 0;
    std::printf("%zu empresas (%d en el servidor, ida y vuelta %d ms)\n", l.size(), enServidor, idaYVuelta);
    // Every modal request is answered with 0 at once, so no box waits for a user during a
    // measurement.
    modal::setResponder([](const modal::Request&) { return 0; });

    if (modo == "empresas") {
        // The chooser reads empresa_abierta's list, so it gets the rerouted one here, with an ini
        // path of its own apart from the generated norvalia.ini.
        empresa_abierta::fijarLista(l, QDir(carpeta).filePath(QStringLiteral("empresas-bench.ini")));
        QElapsedTimer t;
        t.start();
        // The timed span covers the constructor, which reads every company's database through
        // cargar, then show and one pass of events.
        auto ventana = std::make_unique<TFelegirEmpresa>(nullptr, QDate(2026, 12, 10));
        ventana->show();
        QCoreApplication::processEvents();
        std::printf("Empresas: ventana visible con %d filas en %.2f s; pico %.0f MB\n", ventana->tabla->rowCount(),
                    double(t.nsecsElapsed()) / 1e9, picoMb());
        return 0;
    }
    if (modo == "tablero") {
        // Both openings use this index file, which is closed only after the loop.
        tablero::usarIndice(QDir(carpeta).filePath(QStringLiteral("tablero.fdb")));
        // The second opening starts after the first one's background work ended or timed out, so
        // the two lines compare a first and a repeated opening in one process.
        for (int vez = 1; vez <= 2; ++vez) {
            QElapsedTimer t;
            t.start();
            auto ventana = std::make_unique<TFtablero>(nullptr, l, 0, nullptr, QDate(2026, 12, 10));
            ventana->show();
            QCoreApplication::processEvents();
            // Taken right after show and one event pass: the time until rows appear, before the
            // background rereading.
            const double visible = double(t.nsecsElapsed()) / 1e9;
            int conDatos = 0;
            // Counts the rows that already had figures from the index when the window appeared.
            for (const auto& f : ventana->filas()) conDatos += f.conDatos() ? 1 : 0;
            std::printf("Tablero (%s): visible con %d filas (%d con cifras del indice) en %.3f s\n",
                        vez == 1 ? "primera apertura" : "segunda apertura", ventana->tabla->rowCount(), conDatos,
                        visible);
            double pausa = 0;
            // Waits up to 600,000 ms for the window's pending count to reach zero. t is not
            // restarted, so the printed total runs from construction.
            const bool termino = esperar([&] { return ventana->pendientes() == 0; }, 600000, &pausa);
            std::printf("  relectura en segundo plano: %s en %.1f s; la ventana nunca quedo detenida mas de %.0f ms\n",
                        termino ? "completa" : "SIN TERMINAR", double(t.nsecsElapsed()) / 1e9, pausa);
        }
        std::printf("pico %.0f MB\n", picoMb());
        tablero::cerrarIndice();
        return 0;
    }
    std::fprintf(stderr, "modo desconocido: %s\n", qPrintable(modo));
    return 2;
}
