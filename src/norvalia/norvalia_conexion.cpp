/*
 * Wraps the union's db::Database so that all work on it runs as norvalia::Transaccion and
 * Sentencia. A Conexion either borrows the program's connection or, when otra() makes it, owns a
 * new db::Database in propia_ and closes it on destruction. Transaccion holds the db::Transaction
 * that Sentencia reaches through friendship. Its restart methods roll back and start again, with
 * or without the company-table reservation.
 */
#include "norvalia/norvalia_conexion.h"

#include <algorithm>

#include "data/database.h"
#include "data/watchdog.h"

namespace norvalia {

Conexion::Conexion(db::Database& base) : base_(base) {}

Conexion::~Conexion() {
    // Only a connection made by otra() closes itself; a borrowed one is left open or closed as its
    // owner had it.
    if (propia_) cerrar();
}

bool Conexion::abierta() const { return base_.isOpen(); }

void Conexion::abrir() { base_.open(); }

void Conexion::cerrar() noexcept {
    try {
        base_.close();
    } catch (const std::exception&) {
        // The server is gone: the connection is let go all the same.
    }
}

void Conexion::cortar() noexcept { base_.abortConnection(); }

std::unique_ptr<db::Watchdog> Conexion::vigia(std::chrono::milliseconds plazo) {
    return std::make_unique<db::Watchdog>(base_, plazo);
}

std::unique_ptr<Conexion> Conexion::otra(std::chrono::milliseconds plazo) const {
    // The connection's own settings, but connecting within the time given.
    QStringList params;
    // Milliseconds rounded up to whole seconds, never below one: 1500 ms gives (1500 + 999) / 1000
    // = 2, and 0 ms gives 1.
    qint64 segundos = std::max<qint64>(1, (plazo.count() + 999) / 1000);
    for (const QString& p : base_.params()) {
        // Any connect_timeout already in the settings is left out of the copy, and a positive one
        // only lowers the limit: plazo 5000 ms with connect_timeout=3 gives 3 seconds.
        if (!p.trimmed().startsWith(QLatin1String("connect_timeout"), Qt::CaseInsensitive))
            params << p;
        else if (const int dado = p.section(QLatin1Char('='), 1).trimmed().toInt(); dado > 0)
            segundos = std::min<qint64>(segundos, dado);
    }
    auto d = std::make_unique<db::Database>();
    d->setDatabaseName(base_.databaseName());
    d->setParams(params << QStringLiteral("connect_timeout=%1").arg(segundos));
    // The same link: encrypted, with its login and compression.
    d->setConfig(base_.config());
    d->setRequireEncryption(base_.requiresEncryption());
    auto c = std::make_unique<Conexion>(*d);
    // The Conexion's base_ refers to *d before ownership moves into propia_; the object itself
    // stays where it is, so the reference stays valid.
    c->propia_ = std::move(d);
    return c;
}

void Transaccion::reiniciarReservandoEmpresas() {
    tr_.rollback();
    // The current options plus a protected-write reservation of the company table; the start()
    // below begins with them.
    tr_.setOptions(
        tr_.options().reserving(QStringLiteral("empresa"), db::TransactionOptions::Reservation::ProtectedWrite));
    tr_.start();
}

void Transaccion::reiniciar() {
    tr_.rollback();
    tr_.start();
}

void Transaccion::quitarReserva() {
    // Options change only between transactions, so an active one keeps its reservation until it
    // ends.
    if (tr_.active()) return;
    if (!tr_.options().reservations().empty()) tr_.setOptions(tr_.options().withoutReservations());
}

// The statement runs on the union transaction's own database and db::Transaction, which only
// Sentencia can reach.
Sentencia::Sentencia(Transaccion& t) : st_(t.tr_.database(), t.tr_) {}

}  // namespace norvalia
