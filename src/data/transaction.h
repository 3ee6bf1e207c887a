#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>
#include "data/fb_ref.h"

namespace Firebird {
class ITransaction;
}

namespace db {

class Database;
class Statement;

enum class DefaultAction { Commit, Rollback };

// How a transaction starts. A value type with named setters, each returning a changed copy:
//   TransactionOptions::concurrency().readOnly()
//   TransactionOptions::readCommitted().noAutoUndo().reserving("empresa", Reservation::ProtectedWrite)
class TransactionOptions {
public:
    enum class Isolation {
        ReadCommitted,           // sees what others committed, the latest version of a row
        ReadCommittedNoVersion,  // as above, but waits for (or fails on) a row another one changed
        Concurrency,             // one snapshot from its start
        Consistency,             // a snapshot that locks the tables it reads
    };
    enum class Reservation { SharedRead, SharedWrite, ProtectedRead, ProtectedWrite };
    struct Reserved {
        QString table;  // as the database spells it: the name keeps its case
        Reservation how;
        bool operator==(const Reserved&) const = default;
    };

    // Read committed, the latest version of a row, no wait for locks, read-write.
    static TransactionOptions readCommitted();
    // A snapshot, no wait for locks, read-write.
    static TransactionOptions concurrency();

    TransactionOptions isolation(Isolation i) const;
    TransactionOptions readOnly() const;
    // Waits for a lock held by another transaction: for ever, or at most the given seconds.
    TransactionOptions waitForLocks(std::optional<int> seconds = std::nullopt) const;
    TransactionOptions noWait() const;
    // Keeps no undo log: rolled back, Firebird marks it dead instead of undoing it row by row.
    TransactionOptions noAutoUndo() const;
    // Reserves a table at its start: a protected write keeps every other transaction from
    // writing it until this one ends.
    TransactionOptions reserving(const QString& table, Reservation how) const;
    TransactionOptions withoutReservations() const;

    Isolation isolation() const { return isolation_; }
    bool isReadOnly() const { return readOnly_; }
    bool waits() const { return wait_; }
    std::optional<int> lockTimeout() const { return lockTimeout_; }
    bool autoUndo() const { return autoUndo_; }
    const std::vector<Reserved>& reservations() const { return reservations_; }

    // The transaction parameter block; a table name that cannot be reserved raises DbError.
    std::vector<unsigned char> tpb() const;

    // The same options as text ("read_committed", "rec_version", "nowait", "no_auto_undo",
    // "protected_write=empresa", ...): the form the union's unit of work names them in.
    QStringList toText() const;
    // Reads that text; an unknown word raises DbError. What a list leaves unsaid is Firebird's
    // default (concurrency, wait, read-write).
    static TransactionOptions fromText(const QStringList& text);

    bool operator==(const TransactionOptions&) const = default;

private:
    Isolation isolation_ = Isolation::ReadCommitted;
    bool readOnly_ = false;
    bool wait_ = false;
    std::optional<int> lockTimeout_;
    bool autoUndo_ = true;
    std::vector<Reserved> reservations_;
};

// A transaction with its options, never auto-commit. Several may be active at once on one
// connection. When it is destroyed, or its connection closes, while still active, it ends with
// its default action. Outside the data layer a transaction is started and ended by a
// UnitOfWork (below); a statement executed on an inactive one starts it.
class Transaction {
public:
    // The options as text, for the union's unit of work, which names them so.
    static QStringList readCommitted() { return TransactionOptions::readCommitted().toText(); }
    static QStringList concurrency() { return TransactionOptions::concurrency().toText(); }
    static constexpr const char* kProtectedWrite = "protected_write=";

    explicit Transaction(Database& db, TransactionOptions options = TransactionOptions::readCommitted(),
                         DefaultAction action = DefaultAction::Commit);
    Transaction(Database& db, const QStringList& params, DefaultAction action = DefaultAction::Commit);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database& database() const { return db_; }
    const TransactionOptions& options() const { return options_; }
    // Only while inactive; they take effect at the next start.
    void setOptions(TransactionOptions options);
    // The options as text: the list given, or the typed options written out.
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
    TransactionOptions options_;
    QStringList params_;
    DefaultAction action_;
    fbapi::Ref<Firebird::ITransaction> tra_;
    std::vector<Statement*> statements_;
    bool wrote_ = false;  // a statement other than a query ran since it started
};

// One unit of work: active from its construction until commit(), rollback() or the end of its
// scope, which rolls back whatever was not committed. It runs either on a transaction of its
// own or on one a window keeps for its statements; passed where a Transaction is expected, it
// is that transaction. A failed rollback at the end of the scope is swallowed: the error in
// flight is the one the user must see.
class UnitOfWork {
public:
    // What the end of the scope does when an error passes through it.
    enum class OnError {
        RollBack,
        // The kept transaction stays open: the window reports the error and its next
        // operation ends the transaction.
        LeaveOpen,
    };

    explicit UnitOfWork(Database& db, TransactionOptions options = TransactionOptions::readCommitted());
    // Starts the kept transaction, or goes on with it when an earlier step left it open.
    explicit UnitOfWork(Transaction& kept, OnError onError = OnError::RollBack);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    Transaction& transaction() const { return tr_; }
    operator Transaction&() const { return tr_; }
    Database& database() const { return tr_.database(); }
    bool active() const { return tr_.active(); }

    void commit();    // throws DbError; a failed commit leaves it active, rolled back at the end of the scope
    void rollback();  // ends it now; a failure still leaves it ended
    // The kept transaction stays open past the scope, for the window's next step to end.
    void leaveOpen() { leaveOpen_ = true; }

private:
    std::unique_ptr<Transaction> own_;
    Transaction& tr_;
    OnError onError_ = OnError::RollBack;
    int exceptions_;
    bool leaveOpen_ = false;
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
