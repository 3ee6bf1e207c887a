// "Enviar seleccionadas" against a real union server on loopback: many companies, each with its
// own database, sent in one run; a company the server refuses, answers given once for the whole
// selection, "Cancelar", a run killed with SIGKILL and continued, and companies kept on an
// office's server. After each run the server and every company's database are read back.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <iostream>
#include <memory>

#include "core/empresas.h"
#include "plataforma/interrupcion.h"
#include "core/modulo_norvalia.h"
#include "envio/exportfile.h"
#include "oficina/lote_envio.h"
#include "oficina/lote_registro.h"
#include "server/periodo_generado.h"
#include "server/proxy_demora.h"
#include "server/server_support.h"
#include "support/testdb.h"

namespace {

using oficina::lote::Paso;

const QString kPeriodo = QStringLiteral("0324");
const QDate kHoy(2024, 4, 10);
constexpr int kFilas = 6;

// In this mode the test program is the clerk's program running a batch, to be killed: the
// variable names the folder with the installation's list.
constexpr const char* kComoLote = "NORVALIA_LOTE_HIJO";
constexpr const char* kDemoraHijo = "NORVALIA_LOTE_DEMORA";

QString cuitDe(int i) { return QStringLiteral("3071%1").arg(i, 7, 10, QLatin1Char('0')); }

// The batch's options for the union server `conexion` (reached through `puerto` when given).
oficina::lote::OpcionesLote opciones(const servidor::Conexion& c, const QString& union_, const QString& carpeta,
                                     int puerto = 0) {
    oficina::lote::OpcionesLote op;
    op.periodo = kPeriodo;
    op.envio.carpetaExporta = carpeta;
    op.envio.clave = envio::bytesDeTexto(envio::claveExportaPredeterminada());
    op.envio.hoy = kHoy;
    op.registro = QDir(carpeta).filePath("envio_seleccionadas.json");
    op.configurarUnion = [c, union_, puerto](db::Database& d) {
        d.setDatabaseName(puerto ? QStringLiteral("localhost/%1:%2").arg(puerto).arg(union_.section(':', 1)) : union_);
        d.setParams(c.params());
        configurarEnlaceNorvalia(d, true);
    };
    return op;
}

// The child: runs the batch over the installation's list until it is killed.
int correrComoLote(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testdb::initEmbedded();
    const QString carpeta = qEnvironmentVariable(kComoLote);
    const auto c = servidor::desdeEntorno();
    if (!c) return 2;
    servidor::ProxyConDemora enlace(servidor::puertoDelServidor(*c),
                                    std::chrono::milliseconds(qEnvironmentVariableIntValue(kDemoraHijo)));
    const auto lista = empresas::leer(QDir(carpeta).filePath("norvalia.ini"));
    oficina::lote::OpcionesLote op =
        opciones(*c, qEnvironmentVariable("NORVALIA_LOTE_UNION"), carpeta, enlace.puerto());
    op.simultaneas = 2;
    oficina::lote::enviarSeleccionadas(lista, op, {});
    return 0;
}

class EnviarSeleccionadas : public ::testing::Test {
protected:
    void SetUp() override {
        SALTAR_SIN_SERVIDOR();
        testdb::initEmbedded();
        interrupcion::olvidar();
        conexion = *servidor::desdeEntorno();
        ASSERT_TRUE(tmp.isValid());
        nuevoCaso(QStringLiteral("caso"));
    }

    // A fresh union database, folder and list of companies, for each case of a table.
    void nuevoCaso(const QString& nombre) {
        base.reset();
        base = std::make_unique<servidor::BaseUnion>(conexion);
        raiz = tmp.filePath(nombre);
        exporta = QDir(raiz).filePath("exporta");
        ASSERT_TRUE(QDir().mkpath(exporta));
        lista.clear();
    }

    // Companies with employees of their own: company i has rows i*kFilas ... i*kFilas+kFilas-1.
    void crearEmpresas(int n) {
        for (int i = 0; i < n; ++i) {
            const QString dir = QDir(raiz).filePath(QStringLiteral("e%1").arg(i));
            QDir().mkpath(dir);
            const QString ruta = testdb::createLocalDatabase(dir, false);
            db::Database local;
            local.setDatabaseName(ruta);
            local.setParams({"user_name=sysdba"});
            local.open();
            generado::cargarLocal(local, cuitDe(i), kFilas, i * kFilas);
            local.close();
            lista.push_back({ruta, cuitDe(i), QStringLiteral("Empresa %1").arg(i), {}, {}});
        }
    }

    oficina::lote::OpcionesLote op() const { return opciones(conexion, base->conexion(), exporta); }

    std::vector<oficina::lote::ResultadoEmpresa> enviar(const oficina::lote::OpcionesLote& o,
                                                        const oficina::lote::AvisosLote& a = {}) {
        return oficina::lote::enviarSeleccionadas(lista, o, a);
    }

    QString codigo(int i) const {
        return base->scalar(QStringLiteral("select \"codigo\" from \"empresa\" where \"cuit\" = '%1'").arg(cuitDe(i)));
    }
    QString local(int i, const QString& sql) const { return testdb::scalar(lista[size_t(i)].base, sql); }

    // Empty when company i is on the server exactly as its one sending leaves it, and marked
    // sent with one sending in its history.
    QString enviadaEntera(int i) const {
        const QString cod = codigo(i);
        if (cod.isEmpty()) return QStringLiteral("no company row");
        if (base->rows(
                QStringLiteral("select * from \"legajos\" where \"empresa\" = %1 order by \"legajo\"").arg(cod)) !=
            generado::legajosEsperados(kFilas, cod.toInt(), QStringLiteral("Importacion ") + envio::fechaCorta(kHoy),
                                       i * kFilas))
            return QStringLiteral("employees differ");
        if (base->rows(QStringLiteral("select * from \"liqcoop\" where \"empresa\" = %1 order by \"cuil\"").arg(cod)) !=
            generado::lineasEsperadas(kFilas, cod.toInt(), i * kFilas))
            return QStringLiteral("lines differ");
        if (base->count("registro", QStringLiteral("\"cuit\" = '%1'").arg(cuitDe(i))) != 1)
            return QStringLiteral("not one log row");
        if (local(i, "select \"enviado\" from \"enviado\" where \"periodo\" = '0324'") != "1")
            return QStringLiteral("not marked sent");
        if (local(i, "select count(*) from \"historial_envios\"") != "1") return QStringLiteral("not one sending");
        return QString();
    }
    // Nothing of company i reached the server, and its database is as it was.
    QString intacta(int i) const {
        if (base->count("registro", QStringLiteral("\"cuit\" = '%1'").arg(cuitDe(i))) != 0)
            return QStringLiteral("log row on the server");
        const QString cod = codigo(i);
        if (!cod.isEmpty() &&
            base->count("liqcoop", QStringLiteral("\"empresa\" = %1 and \"periodo\" = '0324'").arg(cod)) != 0)
            return QStringLiteral("lines on the server");
        if (local(i, "select \"enviado\" from \"enviado\" where \"periodo\" = '0324'") != "0")
            return QStringLiteral("marked sent");
        if (local(i, "select count(*) from \"historial_envios\"") != "0") return QStringLiteral("history row");
        if (local(i, "select count(*) from \"envio_pendiente\"") != "0") return QStringLiteral("pending note");
        if (QFile::exists(QDir(exporta).filePath(envio::nombreArchivoExporta(cuitDe(i), kPeriodo))))
            return QStringLiteral("export file");
        return QString();
    }

    servidor::Conexion conexion;
    std::unique_ptr<servidor::BaseUnion> base;
    QTemporaryDir tmp;
    QString raiz;
    QString exporta;
    std::vector<empresas::Empresa> lista;
};

// Five companies, four at a time: each gets exactly its own employees and lines on the server,
// and its export file holds no CUIL of another company.
TEST_F(EnviarSeleccionadas, EachCompanyGetsOnlyItsOwnRows) {
    crearEmpresas(5);
    std::atomic<int> empezadas{0}, terminadas{0};
    oficina::lote::AvisosLote a;
    a.empieza = [&](int) { ++empezadas; };
    a.termina = [&](int, const oficina::lote::ResultadoEmpresa&) { ++terminadas; };
    const auto r = enviar(op(), a);
    ASSERT_EQ(r.size(), 5U);
    EXPECT_EQ(empezadas, 5);
    EXPECT_EQ(terminadas, 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[size_t(i)].paso, Paso::Enviada) << r[size_t(i)].causa.toStdString();
        EXPECT_EQ(r[size_t(i)].cuit, cuitDe(i));
        EXPECT_EQ(enviadaEntera(i), QString());
        const QStringList archivo =
            envio::leerArchivoExporta(QDir(exporta).filePath(envio::nombreArchivoExporta(cuitDe(i), kPeriodo)),
                                      envio::bytesDeTexto(envio::claveExportaPredeterminada()));
        ASSERT_FALSE(archivo.isEmpty());
        EXPECT_EQ(archivo.first(), cuitDe(i));
        const QString todo = archivo.join('\n');
        for (int fila = 0; fila < 5 * kFilas; ++fila) {
            const bool suya = fila / kFilas == i;
            EXPECT_EQ(todo.contains(generado::cuil(fila)), suya) << "CUIL " << generado::cuil(fila).toStdString();
        }
    }
    EXPECT_EQ(base->count("liqcoop"), 5 * kFilas);
    EXPECT_EQ(oficina::lote::resumen(r), "Enviadas: 5. Rechazadas: 0. Sin confirmar: 0. Sin enviar: 0.");
    const auto registro = oficina::lote::leer(op().registro);
    ASSERT_TRUE(registro.has_value());
    EXPECT_TRUE(registro->terminado);
    EXPECT_TRUE(oficina::lote::pendientes(*registro).empty());
}

// The server's records refuse a member of company 1: its sending stops with the message the
// send window shows and nothing of it is kept; the run goes on or stops there as answered.
TEST_F(EnviarSeleccionadas, ACompanyTheServerRefusesIsReportedWithItsCause) {
    struct Caso {
        const char* nombre;
        bool seguir;
        Paso terceraEmpresa;
    };
    for (const Caso& c :
         {Caso{"go on with the others", true, Paso::Enviada}, Caso{"stop the run there", false, Paso::SinTocar}}) {
        SCOPED_TRACE(c.nombre);
        nuevoCaso(QString::fromLatin1(c.nombre));
        crearEmpresas(3);
        // Member rows are the even ones (generado::afiliado): row 6 is company 1's first.
        base->exec(QStringLiteral("insert into \"empresa\" values (77, 'COOP', '', '', '', '', '%1', '', 1, "
                                  "'1899-12-30');"
                                  "insert into \"legajos\" (\"legajo\", \"empresa\", \"nombre\", \"afiliado\") "
                                  "values (%2, 77, 'X', 0)")
                       .arg(cuitDe(1))
                       .arg(generado::dni(kFilas)));
        oficina::lote::OpcionesLote o = op();
        o.simultaneas = 1;
        o.respuestas.seguirTrasRechazo = c.seguir;
        const auto r = enviar(o);
        EXPECT_EQ(r[0].paso, Paso::Enviada);
        EXPECT_EQ(enviadaEntera(0), QString());
        EXPECT_EQ(r[1].paso, Paso::Rechazada);
        EXPECT_EQ(r[1].fin, envio::FinEnvio::AfiliacionRechazada);
        EXPECT_EQ(r[1].causa,
                  QStringLiteral("La unica Afiliacion valida es la realizada en las Oficinas de Norvalia Velmora.\n"
                                 "Se interrumpe el proceso.\nDNI : %1 no esta afiliado en Norvalia.")
                      .arg(generado::dni(kFilas)));
        EXPECT_EQ(intacta(1), QString());
        EXPECT_EQ(base->count("legajos", "\"empresa\" = 77"), 1);
        EXPECT_EQ(r[2].paso, c.terceraEmpresa);
        EXPECT_EQ(c.seguir ? enviadaEntera(2) : intacta(2), QString());
        const auto registro = oficina::lote::leer(o.registro);
        ASSERT_TRUE(registro.has_value());
        EXPECT_EQ(registro->empresas[1].paso, Paso::Rechazada);
        EXPECT_EQ(registro->empresas[1].causa, r[1].causa);
        EXPECT_EQ(registro->terminado, c.seguir);
    }
}

// The questions a sending would ask are answered once for the whole selection: lines already
// on the server are replaced or left for every company alike, and a period already sent is
// sent again only when asked to.
TEST_F(EnviarSeleccionadas, AnswersGivenBeforeTheRunHoldForEveryCompany) {
    crearEmpresas(3);
    for (int i : {0, 1})
        base->exec(QStringLiteral("insert into \"empresa\" values (%1, 'COOP', '', '', '', '', '%2', '', 0, null);"
                                  "insert into \"liqcoop\" values (%1, '0324', '20999999999', 1, 1, 1, 1, 1, "
                                  "'2024-03-10')")
                       .arg(50 + i)
                       .arg(cuitDe(i)));
    testdb::exec(lista[2].base, "update \"enviado\" set \"enviado\" = 1 where \"periodo\" = '0324'");

    const auto no = enviar(op());
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(no[size_t(i)].paso, Paso::Omitida);
        EXPECT_EQ(no[size_t(i)].fin, envio::FinEnvio::NoSobrescribe);
        EXPECT_EQ(base->count("liqcoop", QStringLiteral("\"empresa\" = %1").arg(50 + i)), 1);
        EXPECT_EQ(base->count("registro", QStringLiteral("\"cuit\" = '%1'").arg(cuitDe(i))), 0);
    }
    EXPECT_EQ(no[2].paso, Paso::Omitida);
    EXPECT_EQ(no[2].causa, "El periodo ya esta liquidado y enviado.");
    EXPECT_EQ(base->count("registro"), 0);

    oficina::lote::OpcionesLote si = op();
    si.respuestas.reemplazarLineas = true;
    si.respuestas.reenviarEnviadas = true;
    const auto r = enviar(si);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[size_t(i)].paso, Paso::Enviada) << r[size_t(i)].causa.toStdString();
        EXPECT_EQ(enviadaEntera(i), QString());
    }
    EXPECT_EQ(base->count("liqcoop", "\"cuil\" = '20999999999'"), 0);
}

// "Cancelar" between two companies or in the middle of one: every company is either sent whole
// or untouched, and the next run sends the rest without sending the first one again.
TEST_F(EnviarSeleccionadas, CancelLeavesEachCompanyDoneOrUntouchedAndTheNextRunContinues) {
    struct Caso {
        const char* nombre;
        bool enMedio;  // pressed while company 1 sends its rows, not after company 0 ended
    };
    for (const Caso& c : {Caso{"between two companies", false}, Caso{"in the middle of one", true}}) {
        SCOPED_TRACE(c.nombre);
        nuevoCaso(QString::fromLatin1(c.nombre));
        crearEmpresas(3);
        std::atomic<bool> cancelar{false};
        oficina::lote::AvisosLote a;
        a.cancelar = &cancelar;
        a.termina = [&](int i, const oficina::lote::ResultadoEmpresa&) {
            if (!c.enMedio && i == 0) cancelar = true;
        };
        a.avance = [&](int i, int hecho, int) {
            if (c.enMedio && i == 1 && hecho > 0) cancelar = true;
        };
        oficina::lote::OpcionesLote o = op();
        o.simultaneas = 1;
        const auto r = enviar(o, a);
        EXPECT_EQ(r[0].paso, Paso::Enviada);
        EXPECT_EQ(enviadaEntera(0), QString());
        EXPECT_EQ(r[1].paso, Paso::SinTocar);
        EXPECT_EQ(r[1].fin, envio::FinEnvio::Cancelado);
        EXPECT_EQ(r[2].paso, Paso::SinTocar);
        for (int i : {1, 2}) EXPECT_EQ(intacta(i), QString()) << i;
        const auto registro = oficina::lote::leer(o.registro);
        ASSERT_TRUE(oficina::lote::interrumpido(registro));
        EXPECT_EQ(oficina::lote::pendientes(*registro), (std::vector<QString>{cuitDe(1), cuitDe(2)}));

        const auto otra = enviar(o);
        EXPECT_TRUE(otra[0].enviadaAntes);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(otra[size_t(i)].paso, Paso::Enviada) << i;
            EXPECT_EQ(enviadaEntera(i), QString()) << i;
        }
        EXPECT_FALSE(oficina::lote::interrumpido(oficina::lote::leer(o.registro)));
    }
}

// The program is killed with SIGKILL while a run of eight companies, two at a time behind a
// 40 ms link, is half done: each company is either sent whole (or left with the note that lets
// the next run ask the server) or untouched; running the batch again sends the rest and never
// sends a company twice.
TEST_F(EnviarSeleccionadas, KilledInTheMiddleThenRunAgainSendsTheRestOnce) {
    constexpr int kEmpresas = 8;
    crearEmpresas(kEmpresas);
    ASSERT_TRUE(empresas::guardar(QDir(exporta).filePath("norvalia.ini"), lista));
    const QString registroArchivo = op().registro;

    QProcess hijo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kComoLote, exporta);
    env.insert(kDemoraHijo, "40");
    env.insert("NORVALIA_LOTE_UNION", base->conexion());
    hijo.setProcessEnvironment(env);
    hijo.setProgram(QCoreApplication::applicationFilePath());
    hijo.setProcessChannelMode(QProcess::ForwardedChannels);
    hijo.start();
    ASSERT_TRUE(hijo.waitForStarted(30000));
    int enviadasAlMatar = 0;
    QDeadlineTimer plazo(120000);
    while (!plazo.hasExpired() && hijo.state() == QProcess::Running) {
        const auto r = oficina::lote::leer(registroArchivo);
        enviadasAlMatar = 0;
        if (r)
            for (const auto& e : r->empresas) enviadasAlMatar += e.paso == Paso::Enviada ? 1 : 0;
        if (enviadasAlMatar >= 2) break;
        QThread::msleep(5);
    }
    ::kill(pid_t(hijo.processId()), SIGKILL);
    hijo.waitForFinished(30000);
    ASSERT_GE(enviadasAlMatar, 2);
    ASSERT_LT(enviadasAlMatar, kEmpresas) << "the run ended before it was killed";

    // Right after the kill: on the server whole or absent; a company whose log row is there but
    // not its mark holds the note that settles it.
    int enServidor = 0;
    for (int i = 0; i < kEmpresas; ++i) {
        SCOPED_TRACE(i);
        const bool tieneRegistro = base->count("registro", QStringLiteral("\"cuit\" = '%1'").arg(cuitDe(i))) == 1;
        const bool marcada = local(i, "select \"enviado\" from \"enviado\"") == "1";
        const bool nota = local(i, "select count(*) from \"envio_pendiente\"") == "1";
        if (tieneRegistro) {
            ++enServidor;
            EXPECT_TRUE(marcada || nota);
            const QString cod = codigo(i);
            EXPECT_EQ(base->count("liqcoop", QStringLiteral("\"empresa\" = %1").arg(cod)), kFilas);
        } else {
            EXPECT_FALSE(marcada);
            const QString cod = codigo(i);
            if (!cod.isEmpty()) {
                EXPECT_EQ(base->count("liqcoop", QStringLiteral("\"empresa\" = %1").arg(cod)), 0);
            }
        }
    }
    EXPECT_GE(enServidor, enviadasAlMatar);
    std::cout << "[ outcome  ] killed with " << enviadasAlMatar << " sent in the record, " << enServidor
              << " on the server" << std::endl;
    EXPECT_TRUE(oficina::lote::interrumpido(oficina::lote::leer(registroArchivo)));

    oficina::lote::OpcionesLote o = op();
    const auto r = enviar(o);
    int yaEnviadas = 0;
    for (int i = 0; i < kEmpresas; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[size_t(i)].paso, Paso::Enviada) << r[size_t(i)].causa.toStdString();
        EXPECT_EQ(enviadaEntera(i), QString());
        yaEnviadas += r[size_t(i)].enviadaAntes ? 1 : 0;
    }
    EXPECT_EQ(yaEnviadas, enServidor);
    EXPECT_EQ(base->count("registro"), kEmpresas);
    EXPECT_FALSE(oficina::lote::interrumpido(oficina::lote::leer(registroArchivo)));
}

// Two of the companies keep their databases on the office's Firebird server, one is local:
// one run sends the three, each from its own database.
TEST_F(EnviarSeleccionadas, CompaniesOnTheOfficeServerAndLocalInOneRun) {
    const auto oficinaSrv = servidor::desdeEntorno(QStringLiteral("NORVALIA_TEST_SERVER_OFICINA"));
    if (!oficinaSrv) GTEST_SKIP() << "NORVALIA_TEST_SERVER_OFICINA no esta definido";
    crearEmpresas(1);
    std::vector<std::unique_ptr<servidor::BaseUnion>> bases;
    for (int i = 1; i < 3; ++i) {
        bases.push_back(
            std::make_unique<servidor::BaseUnion>(*oficinaSrv, QStringList{"local_schema.sql", "local_seed.sql"}));
        bases.back()->exec("delete from \"empresa\"");
        db::Database d;
        d.setDatabaseName(bases.back()->conexion());
        d.setParams(oficinaSrv->params());
        d.open();
        generado::cargarLocal(d, cuitDe(i), kFilas, i * kFilas);
        d.close();
        lista.push_back({bases.back()->conexion(), cuitDe(i), QStringLiteral("Empresa %1").arg(i), oficinaSrv->usuario,
                         oficinaSrv->clave});
    }
    const auto r = enviar(op());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[size_t(i)].paso, Paso::Enviada) << r[size_t(i)].causa.toStdString();
        const QString cod = codigo(i);
        EXPECT_EQ(
            base->rows(QStringLiteral("select * from \"liqcoop\" where \"empresa\" = %1 order by \"cuil\"").arg(cod)),
            generado::lineasEsperadas(kFilas, cod.toInt(), i * kFilas));
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(bases[size_t(k)]->scalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "1");
        EXPECT_EQ(bases[size_t(k)]->count("historial_lineas"), kFilas);
    }
    EXPECT_EQ(base->count("liqcoop"), 3 * kFilas);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kComoLote)) {
        try {
            return correrComoLote(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 6;
        }
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
