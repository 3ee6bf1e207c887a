#pragma once
// Many offices sending to one union server at the same moment, each a process of its own
// with its own local database and export folder: the test or benchmark program starts itself
// once per office (oficinas::comoEmisor in its main), lines them up, lets them go at once and
// collects how each ended, how long it took and its round trips.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "core/modulo_norvalia.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "server/periodo_generado.h"
#include "server/proxy_demora.h"
#include "server/server_support.h"
#include "support/testdb.h"
#include "envio/envio.h"
#include "envio/exportfile.h"
#include "norvalia/norvalia_store.h"

namespace oficinas {

// In this mode the program is one office sending the period: the variable holds its folder.
constexpr const char* kComoEmisor = "NORVALIA_OFICINA";
constexpr const char* kServidor = "NORVALIA_OFICINA_SERVIDOR";  // the union database
constexpr const char* kLargada = "NORVALIA_OFICINA_LARGADA";    // written by the caller: start now
constexpr const char* kDemora = "NORVALIA_OFICINA_DEMORA";      // round trip of the office's link, ms

const QString kPeriodo = QStringLiteral("0324");
const QDate kHoy(2024, 4, 10);

inline QString archivoListo(const QString& carpeta) { return QDir(carpeta).filePath("listo"); }
inline QString archivoResultado(const QString& carpeta) { return QDir(carpeta).filePath("resultado.json"); }

// The office: connects as the program does (encrypted, compressed), through a link of its own
// with the delay given, says it is ready, waits for the start, sends and writes how it ended.
inline int enviarComoOficina(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString carpeta = qEnvironmentVariable(kComoEmisor);
    const auto c = servidor::desdeEntorno();
    if (!c) return 2;
    const QString destino = qEnvironmentVariable(kServidor);
    const int demora = qEnvironmentVariableIntValue(kDemora);
    servidor::ProxyConDemora enlace(servidor::puertoDelServidor(*c), std::chrono::milliseconds(demora));
    db::Database local, server;
    local.setDatabaseName(QDir(carpeta).filePath("norvalia.fdb"));
    local.setParams({"user_name=sysdba"});
    local.open();
    server.setDatabaseName(QStringLiteral("localhost/%1:%2").arg(enlace.puerto()).arg(destino.section(':', 1)));
    server.setParams(c->params());
    configurarEnlaceNorvalia(server, true);
    server.open();
    db::Transaction texporta(local, db::Transaction::readCommitted());
    norvalia::Conexion conexionUnion(server);
    norvalia::Transaccion Tnorvalia(conexionUnion);

    QFile listo(archivoListo(carpeta));
    if (!listo.open(QIODevice::WriteOnly)) return 3;
    listo.close();
    const QString largada = qEnvironmentVariable(kLargada);
    QDeadlineTimer plazo(120000);
    while (!QFile::exists(largada)) {
        if (plazo.hasExpired()) return 4;
        QThread::usleep(200);
    }

    envio::OpcionesEnvio op;
    op.carpetaExporta = carpeta;
    op.clave = envio::bytesDeTexto(envio::claveExportaPredeterminada());
    op.hoy = kHoy;
    QJsonArray mensajes;
    envio::AvisosEnvio av;
    av.progreso = [](const QString&) {};
    av.mensaje = [&mensajes](const QString& m) { mensajes.append(m); };
    av.sobrescribirLiquidacion = [] { return true; };  // the user answers "Si"
    const int antes = enlace.idasYVueltas();
    QElapsedTimer t;
    t.start();
    const envio::ResultadoEnvio r = envio::EnvioPeriodo(texporta, Tnorvalia).enviar(kPeriodo, op, av);
    const double segundos = double(t.nsecsElapsed()) / 1e9;

    QFile out(archivoResultado(carpeta));
    if (!out.open(QIODevice::WriteOnly)) return 5;
    out.write(QJsonDocument(QJsonObject{{"fin", int(r.fin)},
                                        {"mensajes", mensajes},
                                        {"segundos", segundos},
                                        {"idasYVueltas", enlace.idasYVueltas() - antes}})
                  .toJson());
    return 0;
}

// An office that fails before it can write how it ended says why on its error output; the
// caller reports it as an office without a result.
inline int comoEmisor(int argc, char** argv) {
    try {
        return enviarComoOficina(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 6;
    }
}

// One office: its company, its rows (tests/server/periodo_generado.h, numbered from `desde`)
// and how its sending ended.
struct Oficina {
    QTemporaryDir carpeta;
    QString cuit;
    int filas = 0;
    int desde = 0;
    QString localPath;
    std::unique_ptr<QProcess> proceso;
    std::optional<envio::FinEnvio> fin;
    QStringList mensajes;
    double segundos = 0;
    int idasYVueltas = 0;

    Oficina(const QString& cuit_, int filas_, int desde_) : cuit(cuit_), filas(filas_), desde(desde_) {
        localPath = testdb::createLocalDatabase(carpeta.path(), false);
        db::Database local;
        local.setDatabaseName(localPath);
        local.setParams({"user_name=sysdba"});
        local.open();
        generado::cargarLocal(local, cuit, filas, desde);
        local.close();
    }
};

// Every office started, connected and waiting; then all let go at once. Returns what went
// wrong with the processes themselves (empty when each ran to its end and wrote its result).
inline QString enviarALaVez(std::vector<std::unique_ptr<Oficina>>& oficinas, const QString& servidor,
                            const QString& largada, int demoraMs) {
    for (auto& o : oficinas) {
        QFile::remove(archivoListo(o->carpeta.path()));
        QFile::remove(archivoResultado(o->carpeta.path()));
        o->fin.reset();
        o->mensajes.clear();
        o->proceso = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kComoEmisor, o->carpeta.path());
        env.insert(kServidor, servidor);
        env.insert(kLargada, largada);
        env.insert(kDemora, QString::number(demoraMs));
        o->proceso->setProcessEnvironment(env);
        o->proceso->setProgram(QCoreApplication::applicationFilePath());
        o->proceso->setProcessChannelMode(QProcess::ForwardedChannels);
        o->proceso->start();
        if (!o->proceso->waitForStarted(30000)) return QStringLiteral("an office did not start");
    }
    QDeadlineTimer plazo(120000);
    for (auto& o : oficinas) {
        while (!QFile::exists(archivoListo(o->carpeta.path())) && o->proceso->state() == QProcess::Running &&
               !plazo.hasExpired())
            QThread::msleep(2);
        if (!QFile::exists(archivoListo(o->carpeta.path()))) return QStringLiteral("an office never got ready");
    }
    QFile go(largada);
    if (!go.open(QIODevice::WriteOnly)) return QStringLiteral("the start could not be given");
    go.close();
    QString problema;
    for (auto& o : oficinas) {
        if (!o->proceso->waitForFinished(180000) || o->proceso->exitStatus() != QProcess::NormalExit ||
            o->proceso->exitCode() != 0) {
            o->proceso->kill();
            o->proceso->waitForFinished(5000);
            problema =
                QStringLiteral("the office of %1 ended badly (code %2)").arg(o->cuit).arg(o->proceso->exitCode());
            continue;
        }
        QFile f(archivoResultado(o->carpeta.path()));
        if (!f.open(QIODevice::ReadOnly)) {
            problema = QStringLiteral("the office of %1 wrote no result").arg(o->cuit);
            continue;
        }
        const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
        o->fin = envio::FinEnvio(r.value("fin").toInt());
        for (const auto& m : r.value("mensajes").toArray()) o->mensajes << m.toString();
        o->segundos = r.value("segundos").toDouble();
        o->idasYVueltas = r.value("idasYVueltas").toInt();
    }
    return problema;
}

// What the server holds of an office's company, against what its sending must leave there
// (its employees, the period's lines, one log row): empty when every row is exactly there.
inline QString filasDistintas(const servidor::BaseUnion& base, const Oficina& o) {
    const QString codigo =
        base.scalar(QStringLiteral("select \"codigo\" from \"empresa\" where \"cuit\" = '%1'").arg(o.cuit));
    if (codigo.isEmpty()) return QStringLiteral("%1: no company row").arg(o.cuit);
    // Counted by a scan of the table: a row the unique indexes do not know of still counts.
    if (base.count("empresa", QStringLiteral("\"cuit\" || '' = '%1' or \"codigo\" + 0 = %2").arg(o.cuit, codigo)) != 1)
        return QStringLiteral("%1: not one company row with its CUIT and code").arg(o.cuit);
    const QString actualizacion = QStringLiteral("Importacion ") + envio::fechaCorta(kHoy);
    if (base.rows(QStringLiteral("select * from \"legajos\" where \"empresa\" = %1 order by \"legajo\"").arg(codigo)) !=
        generado::legajosEsperados(o.filas, codigo.toInt(), actualizacion, o.desde))
        return QStringLiteral("%1: employees differ").arg(o.cuit);
    if (base.rows(QStringLiteral("select * from \"liqcoop\" where \"empresa\" = %1 and \"periodo\" = '%2' "
                                 "order by \"cuil\"")
                      .arg(codigo, kPeriodo)) != generado::lineasEsperadas(o.filas, codigo.toInt(), o.desde))
        return QStringLiteral("%1: lines differ").arg(o.cuit);
    if (base.count("registro", QStringLiteral("\"cuit\" = '%1'").arg(o.cuit)) != 1)
        return QStringLiteral("%1: not one log row").arg(o.cuit);
    return QString();
}

}  // namespace oficinas
