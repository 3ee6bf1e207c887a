#include "data/transaction.h"

#include <algorithm>

#include "data/database.h"
#include "data/dberror.h"
#include "data/firebird_api.h"
#include "data/statement.h"

namespace db {
namespace {

using namespace Firebird;

std::vector<unsigned char> buildTpb(const QStringList& params) {
    std::vector<unsigned char> tpb{isc_tpb_version3};
    for (const QString& raw : params) {
        const QString p = raw.trimmed().toLower();
        if (p.isEmpty()) continue;
        if (p == "read_committed")
            tpb.push_back(isc_tpb_read_committed);
        else if (p == "rec_version")
            tpb.push_back(isc_tpb_rec_version);
        else if (p == "no_rec_version")
            tpb.push_back(isc_tpb_no_rec_version);
        else if (p == "nowait")
            tpb.push_back(isc_tpb_nowait);
        else if (p == "no_auto_undo")
            tpb.push_back(isc_tpb_no_auto_undo);
        else if (p == "wait")
            tpb.push_back(isc_tpb_wait);
        else if (p == "concurrency")
            tpb.push_back(isc_tpb_concurrency);
        else if (p == "consistency")
            tpb.push_back(isc_tpb_consistency);
        else if (p == "read")
            tpb.push_back(isc_tpb_read);
        else if (p == "write")
            tpb.push_back(isc_tpb_write);
        else if (p.startsWith(QLatin1String(Transaction::kProtectedWrite))) {
            // RESERVING "t" FOR PROTECTED WRITE: no other transaction writes the table until
            // this one ends. The table's name keeps its case.
            const QByteArray tabla = raw.trimmed().mid(int(qstrlen(Transaction::kProtectedWrite))).toUtf8();
            if (tabla.isEmpty() || tabla.size() > 255)
                throw DbError(QStringLiteral("Tabla a reservar no valida: %1").arg(raw));
            tpb.push_back(isc_tpb_lock_write);
            tpb.push_back(static_cast<unsigned char>(tabla.size()));
            tpb.insert(tpb.end(), tabla.begin(), tabla.end());
            tpb.push_back(isc_tpb_protected);
        } else
            throw DbError(QStringLiteral("Parámetro de transacción desconocido: %1").arg(raw));
    }
    return tpb;
}

}  // namespace

Transaction::Transaction(Database& db, QStringList params, DefaultAction action)
    : db_(db), params_(std::move(params)), action_(action) {
    buildTpb(params_);  // reject an unknown parameter at once, not at the first statement
    db_.registerTransaction(this);
}

Transaction::~Transaction() {
    try {
        endWithDefaultAction();
    } catch (...) {
    }
    closeCursors(true);
    for (Statement* s : statements_) s->trDestroyed();
    db_.unregisterTransaction(this);
}

void Transaction::setParams(QStringList params) {
    if (tra_) throw DbError(QStringLiteral("La transacción está activa: sus parámetros no cambian."));
    buildTpb(params);
    params_ = std::move(params);
}

void Transaction::setActive(bool on) {
    if (on == active()) return;
    if (on)
        start();
    else
        rollback();
}

void Transaction::start() {
    if (tra_) throw DbError(QStringLiteral("La transacción ya está activa."));
    if (db_.beforeStart_) db_.beforeStart_(db_);
    if (!db_.isOpen()) throw DbError(QStringLiteral("La base de datos no está abierta."));
    const auto tpb = buildTpb(params_);
    for (bool otraVez = true;; otraVez = false) {
        try {
            Database::Request request(db_);
            fbapi::Status st;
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
        db_.beforeStart_(db_);
        if (!db_.isOpen()) throw DbError(QStringLiteral("La base de datos no está abierta."));
    }
}

void Transaction::commit() {
    if (!tra_) throw DbError(QStringLiteral("La transacción no está activa."));
    closeCursors();
    try {
        Database::Request request(db_);
        fbapi::Status st;
        tra_->commit(&st);
        tra_.take();  // the commit gave it back
        if (wrote_) ++db_.committedWrites_;
        wrote_ = false;
    } catch (const FbException& e) {
        db_.fail(e);  // still active: the caller rolls back (a dropped connection ended it already)
    }
}

void Transaction::rollback() {
    if (!tra_) return;
    closeCursors();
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

void Transaction::unregisterStatement(Statement* s) {
    statements_.erase(std::remove(statements_.begin(), statements_.end(), s), statements_.end());
}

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

}  // namespace db
