#pragma once
#include <QStringList>
#include <vector>
#include "data/fb_ref.h"

namespace Firebird {
class ITransaction;
}

namespace db {

class Database;
class Statement;

enum class DefaultAction { Commit, Rollback };

// A transaction with its parameter list, never auto-commit. Several may be active at once
// on one connection. When it is destroyed, or its connection closes, while still active,
// it ends with its default action.
class Transaction {
public:
    static QStringList readCommitted() { return {"read_committed", "rec_version", "nowait"}; }
    static QStringList concurrency() { return {"concurrency", "nowait"}; }
    // A parameter that reserves a table for this transaction's writes alone, followed by the
    // table's name: "protected_write=empresa".
    static constexpr const char* kProtectedWrite = "protected_write=";

    explicit Transaction(Database& db, QStringList params = readCommitted(),
                         DefaultAction action = DefaultAction::Commit);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database& database() const { return db_; }
    const QStringList& params() const { return params_; }
    void setParams(QStringList params);  // only while inactive; takes effect at the next start

    bool active() const { return bool(tra_); }
    // Setting an inactive transaction active starts it; setting an active one inactive rolls back;
    // otherwise nothing happens.
    void setActive(bool on);
    void start();                 // throws if already active
    void commit();                // throws DbError; the transaction stays active if the commit failed
    void rollback();              // ends it; a failure still leaves it inactive
    void endWithDefaultAction();  // used on destruction and when the connection closes

    Firebird::ITransaction* handle() const { return tra_.get(); }

private:
    friend class Statement;
    friend class Database;
    void registerStatement(Statement* s);
    void unregisterStatement(Statement* s);
    void closeCursors(bool releaseStatements = false);  // before the transaction ends or the connection closes

    Database& db_;
    QStringList params_;
    DefaultAction action_;
    fbapi::Ref<Firebird::ITransaction> tra_;
    std::vector<Statement*> statements_;
    bool wrote_ = false;  // a statement other than a query ran since it started
};

// Rolls back a transaction that is still active when the scope ends, so that whatever a
// handler left open because an error passed through it is never committed later. A failed
// rollback is swallowed: the error in flight is the one the user must see.
class RollbackOnExit {
public:
    explicit RollbackOnExit(Transaction& tr) : tr_(tr) {}
    ~RollbackOnExit();
    RollbackOnExit(const RollbackOnExit&) = delete;
    RollbackOnExit& operator=(const RollbackOnExit&) = delete;

private:
    Transaction& tr_;
};

}  // namespace db
