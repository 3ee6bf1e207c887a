/*
 * Builds, starts and ends Firebird transactions. TransactionOptions is a value type whose setters
 * return changed copies; tpb() turns it into the parameter block the server takes, and
 * toText()/fromText() convert it to and from a list of words. Transaction holds the server handle
 * in tra_, registers itself with its Database, and keeps the Statements registered with it so
 * their cursors can be closed before each commit or rollback and released when it is destroyed.
 * start() may call the database's beforeStart_ hook a second time to reopen a lost connection.
 * UnitOfWork and RollbackOnExit are scope guards that roll back whatever is still active when they
 * end.
 */
#include "data/transaction.h"

#include <algorithm>
#include <exception>

#include "data/database.h"
#include "data/dberror.h"
#include "data/firebird_api.h"
#include "data/statement.h"

namespace db {
namespace {

using namespace Firebird;

// Pairs a reservation kind with the prefix that toText() writes and fromText() matches.
struct ReservationWord {
    TransactionOptions::Reservation how;
    const char* prefix;
};
// No prefix here begins another, so fromText() finds at most one match and the order of the
// entries does not matter.
constexpr ReservationWord kReservationWords[] = {
    {TransactionOptions::Reservation::SharedRead, "shared_read="},
    {TransactionOptions::Reservation::SharedWrite, "shared_write="},
    {TransactionOptions::Reservation::ProtectedRead, "protected_read="},
    {TransactionOptions::Reservation::ProtectedWrite, Transaction::kProtectedWrite},
};

}  // namespace

// The private field defaults: read committed with rec_version, nowait, read-write, auto undo, no
// reservations.
TransactionOptions TransactionOptions::readCommitted() { return {}; }

TransactionOptions TransactionOptions::concurrency() { return TransactionOptions{}.isolation(Isolation::Concurrency); }

// Each setter changes a copy of *this, so a shared base value such as readCommitted() is never
// altered by a chain built on it.
TransactionOptions TransactionOptions::isolation(Isolation i) const {
    TransactionOptions o = *this;
    o.isolation_ = i;
    return o;
}

TransactionOptions TransactionOptions::readOnly() const {
    TransactionOptions o = *this;
    o.readOnly_ = true;
    return o;
}

// Passing nullopt clears a timeout set by an earlier call, so the wait has no limit.
TransactionOptions TransactionOptions::waitForLocks(std::optional<int> seconds) const {
    TransactionOptions o = *this;
    o.wait_ = true;
    o.lockTimeout_ = seconds;
    return o;
}

TransactionOptions TransactionOptions::noWait() const {
    TransactionOptions o = *this;
    o.wait_ = false;
    o.lockTimeout_.reset();
    return o;
}

TransactionOptions TransactionOptions::noAutoUndo() const {
    TransactionOptions o = *this;
    o.autoUndo_ = false;
    return o;
}

TransactionOptions TransactionOptions::reserving(const QString& table, Reservation how) const {
    TransactionOptions o = *this;
    o.reservations_.push_back({table, how});
    return o;
}

TransactionOptions TransactionOptions::withoutReservations() const {
    TransactionOptions o = *this;
    o.reservations_.clear();
    return o;
}

// Layout: version byte, isolation, wait mode, optional timeout, access mode, no_auto_undo, then
// one entry per reservation.
std::vector<unsigned char> TransactionOptions::tpb() const {
    std::vector<unsigned char> tpb{isc_tpb_version3};
    switch (isolation_) {
        case Isolation::ReadCommitted:
            tpb.insert(tpb.end(), {isc_tpb_read_committed, isc_tpb_rec_version});
            break;
        case Isolation::ReadCommittedNoVersion:
            tpb.insert(tpb.end(), {isc_tpb_read_committed, isc_tpb_no_rec_version});
            break;
        case Isolation::Concurrency:
            tpb.push_back(isc_tpb_concurrency);
            break;
        case Isolation::Consistency:
            tpb.push_back(isc_tpb_consistency);
            break;
    }
    tpb.push_back(wait_ ? isc_tpb_wait : isc_tpb_nowait);
    // Only a waiting transaction carries a timeout, and it must be 1 to 32767 seconds; for 30 the
    // bytes after isc_tpb_lock_timeout are 4, 30, 0, 0, 0.
    if (wait_ && lockTimeout_) {
        if (*lockTimeout_ <= 0 || *lockTimeout_ > 0x7fff)
            throw DbError(QStringLiteral("Tiempo de espera de bloqueo no valido: %1").arg(*lockTimeout_));
        // A clumplet: its length, then the value, least significant byte first.
        const auto s = static_cast<quint32>(*lockTimeout_);
        tpb.insert(
            tpb.end(),
            {isc_tpb_lock_timeout, 4, static_cast<unsigned char>(s & 0xff), static_cast<unsigned char>((s >> 8) & 0xff),
             static_cast<unsigned char>((s >> 16) & 0xff), static_cast<unsigned char>((s >> 24) & 0xff)});
    }
    tpb.push_back(readOnly_ ? isc_tpb_read : isc_tpb_write);
    if (!autoUndo_) tpb.push_back(isc_tpb_no_auto_undo);
    // Each reservation is lock kind, one length byte, the UTF-8 name, then protected or shared;
    // the single length byte is why names over 255 bytes are refused. "empresa" as ProtectedWrite
    // gives isc_tpb_lock_write, 7, the seven bytes, isc_tpb_protected.
    for (const Reserved& r : reservations_) {
        const QByteArray tabla = r.table.toUtf8();
        if (tabla.isEmpty() || tabla.size() > 255)
            throw DbError(QStringLiteral("Tabla a reservar no valida: %1").arg(r.table));
        const bool escribe = r.how == Reservation::SharedWrite || r.how == Reservation::ProtectedWrite;
        const bool protege = r.how == Reservation::ProtectedRead || r.how == Reservation::ProtectedWrite;
        tpb.push_back(escribe ? isc_tpb_lock_write : isc_tpb_lock_read);
        tpb.push_back(static_cast<unsigned char>(tabla.size()));
        tpb.insert(tpb.end(), tabla.begin(), tabla.end());
        tpb.push_back(protege ? isc_tpb_protected : isc_tpb_shared);
    }
    return tpb;
}

// Isolation and wait mode are always written, so fromText(), which starts from other defaults,
// reads the same options back; read-write and auto undo are written by leaving their words out.
QStringList TransactionOptions::toText() const {
    QStringList t;
    switch (isolation_) {
        case Isolation::ReadCommitted:
            t << QStringLiteral("read_committed") << QStringLiteral("rec_version");
            break;
        case Isolation::ReadCommittedNoVersion:
            t << QStringLiteral("read_committed") << QStringLiteral("no_rec_version");
            break;
        case Isolation::Concurrency:
            t << QStringLiteral("concurrency");
            break;
        case Isolation::Consistency:
            t << QStringLiteral("consistency");
            break;
    }
    t << (wait_ ? QStringLiteral("wait") : QStringLiteral("nowait"));
    if (wait_ && lockTimeout_) t << QStringLiteral("lock_timeout=%1").arg(*lockTimeout_);
    if (readOnly_) t << QStringLiteral("read");
    if (!autoUndo_) t << QStringLiteral("no_auto_undo");
    // Each reservation becomes its kind's prefix followed by the table name as stored, e.g.
    // "protected_write=empresa".
    for (const Reserved& r : reservations_)
        for (const ReservationWord& w : kReservationWords)
            if (w.how == r.how) t << QLatin1String(w.prefix) + r.table;
    return t;
}

// Starts from Firebird's defaults, not the class's: concurrency and wait. A later word overrides
// an earlier one.
TransactionOptions TransactionOptions::fromText(const QStringList& text) {
    TransactionOptions o;
    o.isolation_ = Isolation::Concurrency;
    o.wait_ = true;
    bool recVersion = false;  // read committed alone is Firebird's no_rec_version
    for (const QString& raw : text) {
        // Words match trimmed and in any case; blank entries are skipped.
        const QString p = raw.trimmed().toLower();
        if (p.isEmpty()) continue;
        if (p == "read_committed")
            o.isolation_ = Isolation::ReadCommitted;
        else if (p == "rec_version")
            recVersion = true;
        else if (p == "no_rec_version")
            recVersion = false;
        else if (p == "nowait")
            o.wait_ = false;
        else if (p == "wait")
            o.wait_ = true;
        else if (p == "no_auto_undo")
            o.autoUndo_ = false;
        else if (p == "concurrency")
            o.isolation_ = Isolation::Concurrency;
        else if (p == "consistency")
            o.isolation_ = Isolation::Consistency;
        else if (p == "read")
            o.readOnly_ = true;
        else if (p == "write")
            o.readOnly_ = false;
        else if (p.startsWith(QLatin1String("lock_timeout="))) {
            // The number must parse and be positive; the upper bound is checked by the tpb() call
            // at the end. A timeout read alongside "nowait" is kept but ignored by tpb() and
            // toText().
            bool ok = false;
            const int s = p.section(QLatin1Char('='), 1).toInt(&ok);
            if (!ok || s <= 0) throw DbError(QStringLiteral("Parámetro de transacción desconocido: %1").arg(raw));
            o.lockTimeout_ = s;
        } else {
            // Any other word must begin with a reservation prefix, matched on the lower-cased
            // word: " Protected_Write=Empresa " reserves "Empresa" for a protected write.
            const auto w =
                std::find_if(std::begin(kReservationWords), std::end(kReservationWords),
                             [&](const ReservationWord& r) { return p.startsWith(QLatin1String(r.prefix)); });
            if (w == std::end(kReservationWords))
                throw DbError(QStringLiteral("Parámetro de transacción desconocido: %1").arg(raw));
            // The table's name keeps its case.
            o.reservations_.push_back({raw.trimmed().mid(int(qstrlen(w->prefix))), w->how});
        }
    }
    // Decided after the loop, so "rec_version" counts whether it comes before or after
    // "read_committed"; ["read_committed"] alone gives ReadCommittedNoVersion.
    if (o.isolation_ == Isolation::ReadCommitted && !recVersion) o.isolation_ = Isolation::ReadCommittedNoVersion;
    o.tpb();  // a table that cannot be reserved is refused with the rest
    return o;
}

// options_ is declared before params_, so params_ is written from the moved-in options_ rather
// than the moved-from argument.
Transaction::Transaction(Database& db, TransactionOptions options, DefaultAction action)
    : db_(db), options_(std::move(options)), params_(options_.toText()), action_(action) {
    options_.tpb();  // refuse a bad option at once, not at the first statement
    db_.registerTransaction(this);
}

// fromText() has already checked the block; params_ keeps the caller's list exactly as given.
Transaction::Transaction(Database& db, const QStringList& params, DefaultAction action)
    : db_(db), options_(TransactionOptions::fromText(params)), params_(params), action_(action) {
    db_.registerTransaction(this);
}

// Errors of the default action are swallowed; the statements are then released and told the
// transaction is gone before it leaves the database's list.
Transaction::~Transaction() {
    try {
        endWithDefaultAction();
    } catch (...) {
    }
    closeCursors(true);
    for (Statement* s : statements_) s->trDestroyed();
    db_.unregisterTransaction(this);
}

// The block is checked before anything is assigned, so a refused option leaves the old ones in
// place.
void Transaction::setOptions(TransactionOptions options) {
    if (tra_) throw DbError(QStringLiteral("La transacción está activa: sus parámetros no cambian."));
    options.tpb();
    params_ = options.toText();
    options_ = std::move(options);
}

// fromText() throws before either field changes, so a bad list leaves both as they were.
void Transaction::setParams(QStringList params) {
    if (tra_) throw DbError(QStringLiteral("La transacción está activa: sus parámetros no cambian."));
    options_ = TransactionOptions::fromText(params);
    params_ = std::move(params);
}

// Turning it off rolls back; it never commits.
void Transaction::setActive(bool on) {
    if (on == active()) return;
    if (on)
        start();
    else
        rollback();
}

// The hook runs before the open check so it can reopen the connection. The loop body runs at most
// twice: otraVez is true only on the first pass.
void Transaction::start() {
    if (tra_) throw DbError(QStringLiteral("La transacción ya está activa."));
    if (db_.beforeStart_) db_.beforeStart_(db_);
    if (!db_.isOpen()) throw DbError(QStringLiteral("La base de datos no está abierta."));
    const auto tpb = options_.tpb();
    for (bool otraVez = true;; otraVez = false) {
        try {
            Database::Request request(db_);
            fbapi::Status st;
            // tra_ takes the handle only when the call returns without throwing.
            tra_.reset(db_.attachment()->startTransaction(&st, unsigned(tpb.size()), tpb.data()));
            return;
        } catch (const FbException& e) {
            try {
                db_.fail(e);
            } catch (const DbError& error) {
                // A connection found lost before anything of this transaction ran is opened
                // again once by its owner; one that stopped answering is not waited on twice.
                if (!otraVez || !db_.beforeStart_ || !db_.lost() || error.hasCode(kRequestTimeout)) throw;
            }
        }
        // Reached only on the first pass after a lost connection: the hook reopens it and the
        // start is tried once more.
        db_.beforeStart_(db_);
        if (!db_.isOpen()) throw DbError(QStringLiteral("La base de datos no está abierta."));
    }
}

void Transaction::commit() {
    if (!tra_) throw DbError(QStringLiteral("La transacción no está activa."));
    // Cursors end with the transaction, so they are closed before the commit is sent.
    closeCursors();
    try {
        Database::Request request(db_);
        fbapi::Status st;
        tra_->commit(&st);
        tra_.take();  // the commit gave it back
        // Counts on the database the commits that followed a write.
        if (wrote_) ++db_.committedWrites_;
        wrote_ = false;
    } catch (const FbException& e) {
        db_.fail(e);  // still active: the caller rolls back (a dropped connection ended it already)
    }
}

void Transaction::rollback() {
    if (!tra_) return;
    closeCursors();
    // Moving the handle out first makes active() false even if the rollback below throws.
    fbapi::Ref<ITransaction> t = std::move(tra_);  // inactive from here on, whatever happens
    wrote_ = false;
    try {
        Database::Request request(db_);
        fbapi::Status st;
        t->rollback(&st);
        t.take();  // the rollback gave it back
    } catch (const FbException& e) {
        t.reset();  // given back before a dropped connection's release
        db_.fail(e);
    }
}

// A failed commit falls back to a rollback; an exception that is not DbError passes through
// without one.
void Transaction::endWithDefaultAction() {
    if (!tra_) return;
    if (action_ == DefaultAction::Commit) {
        try {
            commit();
            return;
        } catch (const DbError&) {
            // A commit that cannot be done must not leave the transaction dangling.
        }
    }
    rollback();
}

void Transaction::registerStatement(Statement* s) { statements_.push_back(s); }

// Removes every occurrence of s, not only the first.
void Transaction::unregisterStatement(Statement* s) {
    statements_.erase(std::remove(statements_.begin(), statements_.end(), s), statements_.end());
}

// Statements are unprepared only when the transaction is destroyed; a commit or rollback just
// closes their cursors.
void Transaction::closeCursors(bool releaseStatements) {
    for (Statement* s : statements_) {
        s->close();  // the cursor ends with its transaction: eof() says so
        if (releaseStatements) s->unprepare();
    }
}

RollbackOnExit::~RollbackOnExit() {
    try {
        if (tr_.active()) tr_.rollback();
    } catch (...) {
        // rollback() leaves the transaction inactive even when it fails
    }
}

// own_ is declared before tr_, so tr_ binds to the transaction just made. exceptions_ records how
// many exceptions were already in flight, so the destructor can tell one thrown inside the scope.
UnitOfWork::UnitOfWork(Database& db, TransactionOptions options)
    : own_(std::make_unique<Transaction>(db, std::move(options), DefaultAction::Rollback)),
      tr_(*own_),
      exceptions_(std::uncaught_exceptions()) {
    tr_.start();
}

// own_ stays empty here: the kept transaction belongs to the caller and is only started if
// inactive.
UnitOfWork::UnitOfWork(Transaction& kept, OnError onError)
    : tr_(kept), onError_(onError), exceptions_(std::uncaught_exceptions()) {
    if (!tr_.active()) tr_.start();
}

UnitOfWork::~UnitOfWork() {
    if (leaveOpen_) return;
    // LeaveOpen skips the rollback only while a new exception unwinds the scope; a normal end
    // still rolls back.
    if (onError_ == OnError::LeaveOpen && std::uncaught_exceptions() > exceptions_) return;
    try {
        tr_.rollback();  // nothing when it was committed or rolled back already
    } catch (...) {
        // rollback() leaves the transaction inactive even when it fails
    }
}

// After a successful commit tra_ is empty, so the destructor's rollback does nothing.
void UnitOfWork::commit() { tr_.commit(); }

void UnitOfWork::rollback() { tr_.rollback(); }

}  // namespace db
