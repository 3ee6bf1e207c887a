#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/empresas.h"
#include "data/database.h"
#include "data/transaction.h"
#include "tablas/bloqueo_empresa.h"

// A company database on the office's Firebird server: the link (encrypted, as the union's) and
// the lock that keeps a second workstation out while this one has the company open.
//
// The lock is two things. A row held by a transaction of the lock's own connection: while the
// connection lives nobody else takes the company, and when the workstation's program dies or
// the server restarts, the server frees it at once. And a lease: the holder renews its sign of
// life on the server every little while, so that a workstation gone silent with its connections
// still open (a laptop asleep, a cable pulled) is told apart from one at work. A lease silent
// too long lets another workstation end the silent one's connections and take the company.
// Every connection of the holder carries its mark, so a take-over leaves nothing of it able to
// write.
namespace empresa_servidor {

// How long each thing waits; the defaults are the office's settings.
struct Plazos {
    std::chrono::milliseconds pedido{30000};       // the answer to each request to the server
    std::chrono::milliseconds renovar{30000};      // between two renewals of the lease
    std::chrono::milliseconds sinSenales{120000};  // silence after which another may take over
    static Plazos deSettings();
};

// Names the company's database on `base` with its login: a local file takes the embedded
// engine's user alone; a server one its user and password over an encrypted, compressed link,
// each request waiting at most `pedido`.
void configurar(db::Database& base, const empresas::Empresa& empresa,
                std::chrono::milliseconds pedido = Plazos::deSettings().pedido);

// "La empresa <nombre> ya esta abierta en otra computadora (<usuario>@<equipo>, desde <hora>)."
QString mensajeAbierta(const QString& nombre, const tablas::bloqueo_empresa::BloqueoEmpresa& dueno);

// This workstation's name for the lock row: user, host, now, and a fresh mark.
tablas::bloqueo_empresa::BloqueoEmpresa duenoActual();

class Bloqueo;

// The outcome of trying to take a company: the lock, or the text for the user.
struct Intento {
    std::unique_ptr<Bloqueo> bloqueo;
    QString mensaje;
    bool enOtra = false;      // another workstation has it
    std::vector<long> causa;  // the server's error codes when it failed
    QString aviso;            // after a take-over: whose connections were ended
};

// Holds the lock on a connection of its own for as long as it lives, renewing the lease from a
// thread of its own; the server frees it when the object goes or when the process dies and its
// connection drops.
class Bloqueo {
public:
    // Reads the company's name on the open connection for the texts (the list may not know it yet).
    using LectorNombre = std::function<QString(db::Database&)>;
    // Asked when the holder has been silent too long: true to end its connections and take over.
    using Pregunta = std::function<bool(const QString& texto)>;

    // Takes the lock, creating its table when missing; a silent holder is offered for take-over.
    // `puesto` is this workstation's mark when it had the company before (a fresh one if
    // empty): connections of its own that the server still keeps are ended without a question.
    static Intento intentar(const empresas::Empresa& empresa, const LectorNombre& razonSocial, const Plazos& plazos,
                            const Pregunta& preguntar, const QString& puesto = QString());
    // The same, with the office's settings and the question asked through the program's box.
    // Empty message when it is held; otherwise the text for the user (another workstation has
    // the company open, or the server failed). Without a name reader, the list's name or the CUIT is used.
    static std::unique_ptr<Bloqueo> tomar(const empresas::Empresa& empresa, QString* mensaje,
                                          const LectorNombre& razonSocial = {});
    ~Bloqueo();
    Bloqueo(const Bloqueo&) = delete;
    Bloqueo& operator=(const Bloqueo&) = delete;

    const QString& puesto() const { return puesto_; }
    // Marks another connection to the company as this workstation's. Throws db::DbError.
    void marcar(db::Database& base);
    // Renews the lease now; false once it is lost (the connection gone, or the row taken).
    bool confirmar();
    // The lease could not be renewed: another workstation may hold the company.
    bool perdido() const { return perdido_; }

private:
    Bloqueo() = default;
    bool renovarAhora();  // with m_ held
    void vigilar();

    db::Database base_;
    std::unique_ptr<db::UnitOfWork> tr_;
    QString puesto_;
    Plazos plazos_;
    std::mutex m_;  // the connection is the renewing thread's or confirmar()'s, one at a time
    std::condition_variable cv_;
    bool fin_ = false;
    std::atomic<bool> perdido_{false};
    std::thread hilo_;
};

// The question asked before a take-over, through the program's box ("No" the default).
bool preguntarTomar(const QString& texto);

// Keeps the company's connection and its lock together while the company is open: before each
// transaction starts on the connection it checks the lease; when the connection or the lease
// was lost, it opens the connection again if the lease still holds, or takes the company again
// if it is free, or says who holds it. When the loss undid writes under way, it first waits
// for the user to act again, so that no half of a piece of work is resumed alone. What was
// typed stays on screen: nothing is written through a connection without the lease.
class Sesion : public QObject {
public:
    Sesion(empresas::Empresa empresa, db::Database& base, std::unique_ptr<Bloqueo> bloqueo, Plazos plazos,
           Bloqueo::LectorNombre razonSocial, Bloqueo::Pregunta preguntar);
    ~Sesion() override;
    Sesion(const Sesion&) = delete;
    Sesion& operator=(const Sesion&) = delete;

    // Opens `base` and marks it as the holder's. Throws db::DbError.
    static void abrir(db::Database& base, Bloqueo& bloqueo);
    // Leaves the connection alone and gives the lock back to the caller, to be let go after
    // the connection closes.
    std::unique_ptr<Bloqueo> terminar();
    const Bloqueo* bloqueo() const { return bloqueo_.get(); }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void antesDeEmpezar(db::Database& base);
    void reconectar(db::Database& base);
    bool perdida() const;

    empresas::Empresa empresa_;
    db::Database& base_;
    std::unique_ptr<Bloqueo> bloqueo_;
    Plazos plazos_;
    Bloqueo::LectorNombre razonSocial_;
    Bloqueo::Pregunta preguntar_;
    QString puesto_;          // this workstation's mark, the same on every retake
    bool permitido_ = false;  // the user acted since the loss was found
    bool fallo_ = false;      // the last attempt to connect again failed: one attempt per action
    bool reabriendo_ = false;
};

}  // namespace empresa_servidor
