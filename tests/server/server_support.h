#pragma once
// Helpers of the tests that run against the real Firebird server started by
// scripts/union_server.sh (NORVALIA_TEST_SERVER, _USER, _PASSWORD, _DATA).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <ostream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "data/database.h"
#include "data/firebird_api.h"
#include "data/script.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "server/escucha_loopback.h"
#include "support/testdb.h"

// Readable texts in failure reports.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace servidor {

struct Conexion {
    QString host;     // "localhost/3050"
    QString carpeta;  // the server's data folder
    QString usuario;
    QString clave;
    QStringList params() const { return {"user_name=" + usuario, "password=" + clave}; }
};

// The server given by the environment; nothing when the tests run without one. Another
// variable names one of the servers a careful client must refuse (union_server.sh's
// NORVALIA_SERVER_VARIANT): NORVALIA_TEST_SERVER_SIN_CIFRADO, ..._SOLO_LEGACY.
inline std::optional<Conexion> desdeEntorno(const QString& variable = QStringLiteral("NORVALIA_TEST_SERVER")) {
    const QString cs = qEnvironmentVariable(variable.toUtf8().constData());
    if (cs.isEmpty()) return std::nullopt;
    Conexion c;
    const int dosPuntos = cs.indexOf(':');
    c.host = cs.left(dosPuntos);
    c.carpeta = qEnvironmentVariable((variable + "_DATA").toUtf8().constData());
    if (c.carpeta.isEmpty()) c.carpeta = QFileInfo(cs.mid(dosPuntos + 1)).absolutePath();
    c.usuario = qEnvironmentVariable((variable + "_USER").toUtf8().constData());
    c.clave = qEnvironmentVariable((variable + "_PASSWORD").toUtf8().constData());
    return c;
}

#define SALTAR_SIN_SERVIDOR()      \
    if (!servidor::desdeEntorno()) \
    GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)"

// A throwaway union database on the server, made from db/union_schema.sql and dropped at
// the end, so that tests never see each other's rows (ctest may run programs in parallel).
class BaseUnion {
public:
    // Other scripts of db/ make another kind of database there (a company's, on an office's server).
    explicit BaseUnion(const Conexion& c, const QStringList& scripts = {QStringLiteral("union_schema.sql")}) : c_(c) {
        static std::atomic<int> n{0};
        ruta_ = QStringLiteral("%1/t_%2_%3.fdb").arg(c.carpeta).arg(QCoreApplication::applicationPid()).arg(++n);
        {
            // Asynchronous writes: a throwaway database needs no flush at every commit.
            using namespace Firebird;
            db::fbapi::Status st;
            IXpbBuilder* dpb = db::fbapi::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
            dpb->insertString(&st, isc_dpb_user_name, c.usuario.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_password, c.clave.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
            dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
            dpb->insertInt(&st, isc_dpb_page_size, 8192);
            dpb->insertInt(&st, isc_dpb_force_write, 0);
            IAttachment* att = db::fbapi::provider()->createDatabase(&st, conexion().toUtf8().constData(),
                                                                     dpb->getBufferLength(&st), dpb->getBuffer(&st));
            dpb->dispose();
            att->detach(&st);
        }
        db::Database d;
        d.setDatabaseName(conexion());
        d.setParams(c.params());
        d.open();
        for (const QString& script : scripts) db::runSqlScriptFile(d, testdb::scriptPath(script));
        d.close();
    }
    ~BaseUnion() {
        try {
            using namespace Firebird;
            db::fbapi::Status st;
            IXpbBuilder* dpb = db::fbapi::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
            dpb->insertString(&st, isc_dpb_user_name, c_.usuario.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_password, c_.clave.toUtf8().constData());
            IAttachment* att = db::fbapi::provider()->attachDatabase(&st, conexion().toUtf8().constData(),
                                                                     dpb->getBufferLength(&st), dpb->getBuffer(&st));
            dpb->dispose();
            att->dropDatabase(&st);
        } catch (...) {
        }
    }
    BaseUnion(const BaseUnion&) = delete;
    BaseUnion& operator=(const BaseUnion&) = delete;

    // Through the server's own port, or through another one (a proxy, a dead port).
    QString conexion() const { return c_.host + ":" + ruta_; }
    QString conexionPorPuerto(int puerto) const { return QStringLiteral("localhost/%1:%2").arg(puerto).arg(ruta_); }
    const Conexion& datos() const { return c_; }

    // Committed statements and reads on a connection of their own: what the server keeps.
    void exec(const QString& sql) const {
        withDb([&](db::Database& d) { db::runSqlScript(d, sql); });
    }
    // One statement that may hold ";" of its own (a trigger's body), committed.
    void execUna(const QString& sql) const {
        withDb([&](db::Database& d) {
            db::Transaction tr(d);
            db::Statement st(d, tr);
            st.setSql(sql);
            st.execute();
            tr.commit();
        });
    }
    QString scalar(const QString& sql) const {
        QString out;
        withDb([&](db::Database& d) { out = testdb::scalar(d, sql); });
        return out;
    }
    int count(const QString& tabla, const QString& where = QString()) const {
        QString sql = QStringLiteral("select count(*) from \"%1\"").arg(tabla);
        if (!where.isEmpty()) sql += " where " + where;
        return scalar(sql).toInt();
    }
    // Every row of a select, each as its columns' texts.
    std::vector<QStringList> rows(const QString& sql) const {
        std::vector<QStringList> out;
        withDb([&](db::Database& d) {
            db::Transaction tr(d, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
            db::Statement st(d, tr);
            st.setSql(sql);
            st.execute();
            while (!st.eof()) {
                QStringList r;
                for (int i = 0; i < st.fieldCount(); ++i) r << st.field(i).asString();
                out.push_back(r);
                st.next();
            }
        });
        return out;
    }

private:
    template <typename F>
    void withDb(F&& f) const {
        db::Database d;
        d.setDatabaseName(conexion());
        d.setParams(c_.params());
        d.open();
        f(d);
        d.close();
    }

    Conexion c_;
    QString ruta_;
};

// A port on 127.0.0.1 where nothing listens (bound, then released).
inline int puertoLibre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        throw std::runtime_error("no se pudo reservar un puerto libre");
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// A TCP relay between the client and the server's port. cortar() drops every connection
// at once, as a server that goes away does; new connections are relayed again afterwards.
class Relevo {
public:
    explicit Relevo(int puertoServidor) : destino_(puertoServidor) {
        const Escucha e = escucharEnLoopback();
        escucha_ = e.fd;
        puerto_ = e.puerto;
        // Without its wake-up pipe the relay could never be told to stop or to change course.
        if (::pipe(aviso_) != 0) throw std::runtime_error("el relevo no pudo crear su aviso");
        hilo_ = std::thread([this] { correr(); });
    }
    ~Relevo() {
        terminar_ = true;
        despertar();
        hilo_.join();
        for (auto& p : pares_) {
            ::close(p.first);
            ::close(p.second);
        }
        ::close(escucha_);
        ::close(aviso_[0]);
        ::close(aviso_[1]);
    }
    int puerto() const { return puerto_; }
    // Round trips so far: turns in which a client spoke and then the server answered. A
    // message that arrives in two reads, or two messages in one read, is still one turn, so
    // the count does not depend on how the bytes happened to be chunked (a loaded machine).
    int pedidos() const { return pedidos_; }
    void cortar() {
        cortar_ = true;
        despertar();
        // Wait until the relay has really dropped them: the next call must find them gone.
        std::unique_lock<std::mutex> lock(m_);
        cortado_.wait(lock, [this] { return !cortar_; });
    }

    // Stops passing anything on, keeping every connection open: a link that holds the
    // traffic. soltar() passes it on again.
    void retener() {
        {
            std::lock_guard<std::mutex> lock(m_);
            llegoRetenido_ = false;
            retencionVista_ = false;
        }
        retenido_ = true;
        despertar();
        // Held from now on: what a client sends after this returns is never passed on.
        std::unique_lock<std::mutex> lock(m_);
        cortado_.wait(lock, [this] { return retencionVista_; });
    }
    // While the traffic is held: waits until a client has sent something that stays held
    // (a request that will not reach the server). False when nothing came within `ms`.
    bool esperarPedidoRetenido(int ms) {
        std::unique_lock<std::mutex> lock(m_);
        return cortado_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return llegoRetenido_; });
    }
    void soltar() {
        retenido_ = false;
        despertar();
    }

    // From now on the server's answers on the connections open now are lost: the requests
    // still reach the server, their answers never come back. With `cortando`, the first
    // answer lost closes its connection as well, as a link cut while the answer travels.
    // Connections opened later pass both ways.
    void perderRespuestas(bool cortando) {
        cortando_ = cortando;
        perder_ = true;
        despertar();
        std::unique_lock<std::mutex> lock(m_);
        cortado_.wait(lock, [this] { return !perder_; });
    }

    // Every byte the clients have sent through the relay so far: what a listener on the
    // office's network would read.
    QByteArray enviadoPorClientes() const {
        std::lock_guard<std::mutex> lock(m_);
        return capturado_;
    }
    // Every byte the server has answered them: a backup's data come this way.
    QByteArray recibidoPorClientes() const {
        std::lock_guard<std::mutex> lock(m_);
        return recibido_;
    }

private:
    void despertar() {
        const char c = 1;
        (void)!::write(aviso_[1], &c, 1);
    }

    void correr() {
        char buf[65536];
        while (!terminar_) {
            std::vector<pollfd> fds{{escucha_, POLLIN, 0}, {aviso_[0], POLLIN, 0}};
            const bool retenido = retenido_;
            bool mirarRetenidos = false;
            if (!retenido)
                for (auto& p : pares_) {
                    fds.push_back({p.first, POLLIN, 0});
                    fds.push_back({p.second, POLLIN, 0});
                }
            else {
                // Held: the clients' sockets are only watched until one has something to send,
                // which is then left unread.
                std::lock_guard<std::mutex> lock(m_);
                retencionVista_ = true;
                cortado_.notify_all();
                mirarRetenidos = !llegoRetenido_;
                if (mirarRetenidos)
                    for (auto& p : pares_) fds.push_back({p.first, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            if (fds[1].revents) {
                char c;
                (void)!::read(aviso_[0], &c, 1);
            }
            if (retenido) {
                if (mirarRetenidos &&
                    std::any_of(fds.begin() + 2, fds.end(), [](const pollfd& f) { return f.revents != 0; })) {
                    std::lock_guard<std::mutex> lock(m_);
                    llegoRetenido_ = true;
                    cortado_.notify_all();
                }
                if (!cortar_ && !perder_ && !(fds[0].revents & POLLIN)) continue;
            }
            if (cortar_) {
                std::lock_guard<std::mutex> lock(m_);
                for (auto& p : pares_) {
                    ::shutdown(p.first, SHUT_RDWR);
                    ::close(p.first);
                    ::shutdown(p.second, SHUT_RDWR);
                    ::close(p.second);
                }
                pares_.clear();
                hablando_.clear();
                sinRespuesta_.clear();
                cortar_ = false;
                cortado_.notify_all();
                continue;
            }
            if (perder_) {
                std::lock_guard<std::mutex> lock(m_);
                for (auto& p : pares_) sinRespuesta_.insert(p.first);
                perder_ = false;
                cortado_.notify_all();
                continue;
            }
            if (fds[0].revents & POLLIN) {
                const int cliente = ::accept(escucha_, nullptr, nullptr);
                const int serv = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(uint16_t(destino_));
                if (::connect(serv, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                    pares_.push_back({cliente, serv});
                else {
                    ::close(cliente);
                    ::close(serv);
                }
                continue;
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                auto& par = pares_[(i - 2) / 2];
                const int desde = fds[i].fd;
                const int hacia = desde == par.first ? par.second : par.first;
                const ssize_t n = ::read(desde, buf, sizeof buf);
                if (n > 0 && desde == par.first && hablando_.insert(par.first).second) ++pedidos_;
                if (n > 0 && desde == par.first) {
                    std::lock_guard<std::mutex> lock(m_);
                    capturado_.append(buf, int(n));
                }
                if (n > 0 && desde == par.second) {
                    hablando_.erase(par.first);
                    std::lock_guard<std::mutex> lock(m_);
                    recibido_.append(buf, int(n));
                }
                const bool perdida = n > 0 && desde == par.second && sinRespuesta_.count(par.first) > 0;
                if (n <= 0 || (perdida && cortando_)) {
                    hablando_.erase(par.first);
                    sinRespuesta_.erase(par.first);
                    if (n > 0) {
                        ::shutdown(par.first, SHUT_RDWR);
                        ::shutdown(par.second, SHUT_RDWR);
                    }
                    ::close(par.first);
                    ::close(par.second);
                    pares_.erase(pares_.begin() + long((i - 2) / 2));
                    break;
                }
                if (perdida) continue;
                ssize_t hecho = 0;
                while (hecho < n) {
                    const ssize_t w = ::write(hacia, buf + hecho, size_t(n - hecho));
                    if (w <= 0) break;
                    hecho += w;
                }
            }
        }
    }

    int destino_;
    int escucha_ = -1;
    int puerto_ = 0;
    int aviso_[2] = {-1, -1};
    std::atomic<bool> terminar_{false};
    std::atomic<bool> cortar_{false};
    std::atomic<bool> retenido_{false};
    std::atomic<bool> perder_{false};
    std::atomic<bool> cortando_{false};
    std::atomic<int> pedidos_{0};
    mutable std::mutex m_;
    std::condition_variable cortado_;
    QByteArray capturado_;
    QByteArray recibido_;
    std::vector<std::pair<int, int>> pares_;
    std::set<int> hablando_;       // clients that spoke and wait for the server's answer
    std::set<int> sinRespuesta_;   // clients whose answers are lost
    bool llegoRetenido_ = false;   // a client sent something while the traffic was held
    bool retencionVista_ = false;  // the relay's thread runs held
    std::thread hilo_;
};

inline int puertoDelServidor(const Conexion& c) {
    const int barra = c.host.indexOf('/');
    return barra < 0 ? 3050 : c.host.mid(barra + 1).toInt();
}

}  // namespace servidor
