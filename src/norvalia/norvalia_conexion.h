#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

#include "data/money.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace db {
class Database;
class Watchdog;
}  // namespace db

// The union's server as the program reaches it. Every unit of work and every statement on the
// union goes through a Conexion: a plain db::Transaction or db::Statement is never opened on
// the union's server, so that the union's rules (no undo log, its own type apart from the
// local one) hold for every request it gets.
namespace norvalia {

class Conexion {
public:
    // The program's union connection, its link already configured: borrowed, not owned.
    explicit Conexion(db::Database& base);
    ~Conexion();
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    bool abierta() const;
    void abrir();  // throws db::DbError
    // Lets the connection go; a failure (the server gone) is swallowed: nothing stays open.
    void cerrar() noexcept;
    // Breaks the link off from any thread: the request waiting on it fails at once.
    void cortar() noexcept;
    // Breaks the connection off when a request it waits for takes longer than `plazo` once armed.
    std::unique_ptr<db::Watchdog> vigia(std::chrono::milliseconds plazo);
    // A connection of its own to the same server over the same link (encryption, login,
    // compression) that gives up connecting within `plazo` (or sooner, when the settings say
    // so): not opened.
    std::unique_ptr<Conexion> otra(std::chrono::milliseconds plazo) const;

private:
    friend class Transaccion;
    std::unique_ptr<db::Database> propia_;
    db::Database& base_;
};

// The union's unit of work. A type of its own, apart from the local db::Transaction, so that
// the local transaction is never handed where the union's is expected, nor the reverse.
// It keeps no undo log: rolled back, Firebird marks it dead instead of undoing it row by row,
// so nothing it wrote is ever seen. Firebird 3 was seen to keep the row of a registration that
// clashed with another one, after undoing it.
class Transaccion {
public:
    explicit Transaccion(Conexion& conexion,
                         const db::TransactionOptions& options = db::TransactionOptions::readCommitted(),
                         db::DefaultAction action = db::DefaultAction::Commit)
        : conexion_(conexion), tr_(conexion.base_, options.noAutoUndo(), action) {}

    Conexion& conexion() const { return conexion_; }
    const db::TransactionOptions& options() const { return tr_.options(); }
    bool active() const { return tr_.active(); }
    void start() { tr_.start(); }
    void commit() { tr_.commit(); }
    void rollback() { tr_.rollback(); }

    // Starts again keeping the company table to itself until it ends: no other transaction
    // writes the table meanwhile. Only for a transaction that holds nothing yet.
    void reiniciarReservandoEmpresas();
    // Rolls back and starts again with the same parameters. Only for a transaction that holds
    // nothing yet.
    void reiniciar();
    // The next start reserves nothing (no effect while active).
    void quitarReserva();

private:
    friend class Sentencia;
    Conexion& conexion_;
    db::Transaction tr_;
};

// A statement on the union's unit of work: the text, its parameters by name and its rows.
class Sentencia {
public:
    explicit Sentencia(Transaccion& t);

    void setSql(const QString& text) { st_.setSql(text); }
    void prepare() { st_.prepare(); }
    void execute() { st_.execute(); }
    void close() { st_.close(); }
    void next() { st_.next(); }
    bool eof() const { return st_.eof(); }
    int recordCount() const { return st_.recordCount(); }
    db::Field field(const QString& name) const { return st_.field(name); }
    db::Field field(int index) const { return st_.field(index); }

    void setString(const QString& name, const QString& value) { st_.setString(name, value); }
    void setInteger(const QString& name, qint64 value) { st_.setInteger(name, value); }
    void setMoney(const QString& name, db::Money value) { st_.setMoney(name, value); }
    void setDate(const QString& name, const QDate& value) { st_.setDate(name, value); }
    void setDateTime(const QString& name, const QDateTime& value) { st_.setDateTime(name, value); }

private:
    db::Statement st_;
};

}  // namespace norvalia
