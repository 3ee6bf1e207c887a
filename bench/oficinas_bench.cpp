// Month's end at the union's server: many offices send at the same moment, each a process of
// its own behind its own link (tests/server/oficinas.h), some registering their company for
// the first time, with or without employees shared between companies, against a server that
// may already hold millions of lines. Prints the total time, each sending's time and round
// trips, the failures and whether every company's rows on the server are exactly its own.
// It asserts nothing.
//
//   source /tmp/union_env.sh
//   build/bench/oficinas_bench [--oficinas 50] [--nuevas 25] [--filas 200] [--compartidos 0]
//                              [--demora 40] [--historia 0] [--sin-indices]
//
// --compartidos P: consecutive companies share P % of their employees (CUIL and document).
// --historia N: the server first gets N stored lines of other companies (built by the server
// itself in a few requests). --sin-indices: the union schema without the sending's indexes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "server/oficinas.h"

namespace {

struct Opciones {
    int oficinas = 50;
    int nuevas = 25;
    int filas = 200;
    int compartidos = 0;
    int demora = 40;
    qint64 historia = 0;
    bool sinIndices = false;
};

// N lines of 2,000 other companies over 24 periods and 200,000 of their employees, written by
// the server in requests of half a million rows.
void cargarHistoria(const servidor::BaseUnion& base, qint64 n) {
    constexpr qint64 kPorPedido = 500000;
    for (qint64 desde = 0; desde < n; desde += kPorPedido) {
        base.execUna(
            QStringLiteral("execute block as declare i integer = %1; begin while (i < %2) do begin "
                           "insert into \"liqcoop\" values (100000 + mod(:\"I\", 2000), "
                           "lpad(mod(:\"I\" / 2000, 12) + 1, 2, '0') || lpad(mod(:\"I\" / 24000, 20) + 1, 2, '0'), "
                           "'20' || lpad(:\"I\", 9, '0'), 1000, 20, 15, 0, 0, '2024-01-10'); "
                           "i = i + 1; end end")
                .arg(desde)
                .arg(std::min(n, desde + kPorPedido)));
    }
    base.execUna(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 200000) do begin "
        "insert into \"legajos\" (\"legajo\", \"empresa\", \"nombre\", \"afiliado\") "
        "values (20000000 + :\"I\", 100000 + mod(:\"I\", 2000), 'HISTORICO', mod(:\"I\", 2)); i = i + 1; end end"));
}

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

namespace {

int medir(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testdb::initEmbedded();
    const auto conexion = servidor::desdeEntorno();
    if (!conexion) {
        std::fprintf(stderr, "NORVALIA_TEST_SERVER no esta definido (source /tmp/union_env.sh)\n");
        return 1;
    }
    Opciones op;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const auto valor = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]).toLongLong() : 0; };
        if (a == "--oficinas")
            op.oficinas = int(valor());
        else if (a == "--nuevas")
            op.nuevas = int(valor());
        else if (a == "--filas")
            op.filas = int(valor());
        else if (a == "--compartidos")
            op.compartidos = int(valor());
        else if (a == "--demora")
            op.demora = int(valor());
        else if (a == "--historia")
            op.historia = valor();
        else if (a == "--sin-indices")
            op.sinIndices = true;
    }
    op.nuevas = std::min(op.nuevas, op.oficinas);

    servidor::BaseUnion base(*conexion);
    if (op.sinIndices) base.exec("drop index \"ix_liqcoop_empresa_periodo\"; drop index \"ix_legajos_empresa\"");
    QElapsedTimer t;
    t.start();
    if (op.historia > 0) {
        cargarHistoria(base, op.historia);
        std::printf("history: %lld lines stored in %.1f s\n", static_cast<long long>(op.historia),
                    double(t.elapsed()) / 1000);
    }

    std::vector<std::unique_ptr<oficinas::Oficina>> lista;
    const int paso = std::max(1, op.filas * (100 - op.compartidos) / 100);
    for (int i = 0; i < op.oficinas; ++i) {
        const QString cuit = QStringLiteral("307%1").arg(i, 8, 10, QLatin1Char('0'));
        lista.push_back(std::make_unique<oficinas::Oficina>(cuit, op.filas, i * paso));
        // The registered ones were registered before, with lines of an earlier period.
        if (i >= op.nuevas)
            base.exec(QStringLiteral("insert into \"empresa\" values (%1, 'COOP', '', '', '', '', '%2', '', 0, null);"
                                     "insert into \"liqcoop\" values (%1, '0224', '20000000001', 1, 1, 1, 1, 1, "
                                     "'2024-03-10')")
                          .arg(50000 + i)
                          .arg(cuit));
    }

    QTemporaryDir largadas;
    t.restart();
    const QString problema = oficinas::enviarALaVez(lista, base.conexion(), largadas.filePath("ya"), op.demora);
    const double total = double(t.elapsed()) / 1000;

    int fallas = 0, distintas = 0;
    std::vector<double> tiempos, idas;
    for (const auto& o : lista) {
        if (o->fin != envio::FinEnvio::Completo) {
            ++fallas;
            std::printf("  FAILED %s: %s\n", qPrintable(o->cuit),
                        qPrintable(o->mensajes.join(" | ").section(QLatin1Char('\n'), 0, 0)));
            continue;
        }
        tiempos.push_back(o->segundos);
        idas.push_back(o->idasYVueltas);
        const QString d = oficinas::filasDistintas(base, *o);
        if (!d.isEmpty()) {
            ++distintas;
            std::printf("  ROWS DIFFER %s\n", qPrintable(d));
        }
    }
    std::printf(
        "offices %d (new %d)  rows/office %d+%d  shared %d %%  delay %d ms  history %lld%s\n"
        "  total %.2f s  failures %d  rows differ %d%s\n"
        "  each sending: min %.2f  median %.2f  max %.2f s   round trips: min %.0f  median %.0f  max %.0f\n",
        op.oficinas, op.nuevas, op.filas, op.filas, op.compartidos, op.demora, static_cast<long long>(op.historia),
        op.sinIndices ? "  without indexes" : "", total, fallas, distintas,
        problema.isEmpty() ? "" : qPrintable("  (" + problema + ")"),
        tiempos.empty() ? 0 : *std::min_element(tiempos.begin(), tiempos.end()), mediana(tiempos),
        tiempos.empty() ? 0 : *std::max_element(tiempos.begin(), tiempos.end()),
        idas.empty() ? 0 : *std::min_element(idas.begin(), idas.end()), mediana(idas),
        idas.empty() ? 0 : *std::max_element(idas.begin(), idas.end()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (qEnvironmentVariableIsSet(oficinas::kComoEmisor)) return oficinas::comoEmisor(argc, argv);
        return medir(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "error sin descripcion\n");
    }
    return 1;
}
