// The local side of a sending with and without its history: the period's mark alone, then the
// mark with the sending's row and lines kept, each committed, on a throwaway local database
// of N employees and N lines (no server).
//
//   QT_QPA_PLATFORM=offscreen build/bench/historial_bench [N]      (N = 5000 by default)
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../tests/server/periodo_generado.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "medir.h"
#include "support/testdb.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"
#include "envio/envio.h"
#include "envio/envio_datos.h"
#include "historial/historial_datos.h"

namespace {

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString file = testdb::createLocalDatabase(dir.path(), false);
    // NORVALIA_BENCH_ASYNC=1: the file without forced writes, to tell the disk's share of the commit.
    if (qEnvironmentVariableIntValue("NORVALIA_BENCH_ASYNC"))
        QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                   QStringLiteral("-write"), QStringLiteral("async"), file});
    db::Database local;
    local.setDatabaseName(file);
    local.setParams({"user_name=sysdba"});
    local.open();
    generado::cargarLocal(local, QStringLiteral("30712345678"), n);

    db::Transaction tr(local);
    db::Statement st(local, tr);
    const auto legajos = tablas::legajos::todos(tr);
    const auto lineas = tablas::liquidacion::delPeriodo(tr, QStringLiteral("0324"));
    tr.setActive(false);
    envio::ResultadoEnvio r;
    r.legajos = int(legajos.size());
    r.lineas = int(lineas.size());
    r.archivo = QStringLiteral("30712345678p0324.nrv");

    std::vector<double> soloHistorial;  // the history's statements, before the commit
    const auto marca = [&](bool conHistorial) {
        return medir::segundos([&] {
            st.clear();
            st.add(QStringLiteral("update \"enviado\" set \"enviado\" = 1,\"fecha_envio\" = :fe "));
            st.add(QStringLiteral("where \"periodo\" = :p"));
            st.setDate(QStringLiteral("fe"), QDate::currentDate());
            st.setString(QStringLiteral("p"), QStringLiteral("0324"));
            st.execute();
            st.close();
            if (conHistorial)
                soloHistorial.push_back(medir::segundos([&] {
                    historial::guardarEnvio(tr, QStringLiteral("0324"), QDateTime::currentDateTime(), r, legajos,
                                            lineas, QStringLiteral("0").repeated(64));
                }));
            tr.commit();
        });
    };
    std::vector<double> sin, con;
    for (int i = 0; i < 5; ++i) {
        sin.push_back(marca(false));
        con.push_back(marca(true));
    }
    std::printf(
        "%d lineas: marca sola %.1f ms, marca con historial %.1f ms (medianas de 5), historial +%.1f ms "
        "(sus sentencias %.1f ms, el resto en el commit)\n",
        n, mediana(sin) * 1000, mediana(con) * 1000, (mediana(con) - mediana(sin)) * 1000,
        mediana(soloHistorial) * 1000);
    local.close();
    return 0;
}
