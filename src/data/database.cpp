#include "data/database.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "data/dberror.h"
#include "data/firebird_api.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "data/watchdog.h"

namespace db {
namespace {

using namespace Firebird;

// The embedded engine looks its service user up with getpwnam() while it opens or creates a
// file, and getpwnam() is not reentrant: attaching local databases from several threads at
// once corrupted the heap (seen with four companies read at a time). Local attaches and
// creations therefore take turns; a server's attach does not reach that code and goes freely.
std::mutex& embeddedOpenMutex() {
    static std::mutex m;
    return m;
}

bool isLocalFile(const QByteArray& name) {
    const qsizetype colon = name.indexOf(':');
    if (colon < 0) return true;
    // "c:\..." or "c:/...": a drive letter, still a file.
    return colon == 1 && name.size() > 2 && (name[2] == '\\' || name[2] == '/');
}

// Builds a DPB from the parameter lines of the connection component.
std::vector<unsigned char> buildDpb(const QStringList& lines, const QStringList& config, int pageSize, bool forCreate,
                                    bool databaseTriggers = true) {
    fbapi::Status st;
    fbapi::Ref<IXpbBuilder> dpb(fbapi::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    bool charsetGiven = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        const int eq = line.indexOf('=');
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QByteArray value = (eq < 0 ? QString() : line.mid(eq + 1)).toUtf8();
        if (key == "user_name" || key == "user")
            dpb->insertString(&st, isc_dpb_user_name, value.constData());
        else if (key == "password")
            dpb->insertString(&st, isc_dpb_password, value.constData());
        else if (key == "lc_ctype") {
            dpb->insertString(&st, isc_dpb_lc_ctype, value.constData());
            charsetGiven = true;
        } else if (key == "sql_role_name")
            dpb->insertString(&st, isc_dpb_sql_role_name, value.constData());
        else if (key == "connect_timeout")
            dpb->insertInt(&st, isc_dpb_connect_timeout, value.toInt());
    }
    if (!charsetGiven) dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    if (!config.isEmpty()) dpb->insertString(&st, isc_dpb_config, config.join('\n').toUtf8().constData());
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    if (!databaseTriggers) dpb->insertInt(&st, isc_dpb_no_db_triggers, 1);
    if (forCreate) {
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
    }
    const unsigned char* buf = dpb->getBuffer(&st);
    return std::vector<unsigned char>(buf, buf + dpb->getBufferLength(&st));
}

}  // namespace

Database::Database() = default;

Database::~Database() {
    try {
        close();
    } catch (...) {
    }
}

void Database::open() {
    if (attachment_) return;
    const QByteArray name = name_.trimmed().toUtf8();
    try {
        fbapi::Status st;
        const auto dpb = buildDpb(params_, config_, 0, false, databaseTriggers_);
        std::unique_lock<std::mutex> turno(embeddedOpenMutex(), std::defer_lock);
        if (isLocalFile(name)) turno.lock();
        fbapi::Ref<IAttachment> attached(
            fbapi::provider()->attachDatabase(&st, name.constData(), unsigned(dpb.size()), dpb.data()));
        if (turno.owns_lock()) turno.unlock();
        std::lock_guard<std::mutex> lock(attachmentMutex_);
        attachment_ = std::move(attached);
    } catch (const FbException& e) {
        fbapi::raise(e);
    }
    lost_ = false;
    droppedWrites_ = false;
    if (requestTimeout_.count() > 0) watchdog_ = std::make_unique<Watchdog>(*this, requestTimeout_);
    if (requireEncryption_) refuseClearLink();
}

Database::Request::Request(Database& db) : db_(db) {
    if (db_.requestDepth_++ == 0 && db_.watchdog_) db_.watchdog_->arm();
}

Database::Request::~Request() {
    if (--db_.requestDepth_ == 0 && db_.watchdog_) db_.watchdog_->disarm();
}

void Database::fail(const FbException& e) {
    DbError error = fbapi::errorOf(e.getStatus());
    const bool expired = watchdog_ && watchdog_->expired();
    if (expired) {
        std::vector<long> codes{kRequestTimeout};
        codes.insert(codes.end(), error.codes().begin(), error.codes().end());
        error = DbError(QStringLiteral("The server did not answer within %1 s: the request was cancelled and the "
                                       "connection closed.\n%2")
                            .arg(double(requestTimeout_.count()) / 1000)
                            .arg(error.message()),
                        std::move(codes));
    }
    if (beforeStart_ && !dropping_ && (expired || causaDe(error) == CausaError::ConexionPerdida)) drop();
    throw error;
}

void Database::drop() noexcept {
    if (!attachment_ || dropping_) return;
    dropping_ = true;
    // Broken off first: whatever follows fails at once instead of waiting on the server.
    abortConnection();
    const auto active = transactions_;
    droppedWrites_ = std::any_of(active.begin(), active.end(), [](const Transaction* t) { return t->wrote_; });
    for (Transaction* t : active) {
        try {
            t->rollback();
        } catch (...) {
            // rollback() leaves it inactive even when it fails
        }
    }
    for (Transaction* t : active) t->closeCursors(true);
    fbapi::Ref<IAttachment> attachment;
    {
        std::lock_guard<std::mutex> lock(attachmentMutex_);
        attachment = std::move(attachment_);
    }
    fbapi::endQuietly(attachment, [](IAttachment* a, fbapi::Status* st) { a->detach(st); });
    watchdog_.reset();
    dropping_ = false;
    lost_ = true;
}

// The client's own settings already ask for encryption; this proves it on the connection
// itself, whatever the client library made of them.
void Database::refuseClearLink() {
    try {
        const LinkState link = linkState();
        if (!link.network || link.encrypted) return;
    } catch (const DbError&) {
        try {
            close();
        } catch (const DbError&) {
        }
        throw;
    }
    try {
        close();
    } catch (const DbError&) {
    }
    throw DbError(QStringLiteral("Wire encryption is not in use on this connection "
                                 "(RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') is not TRUE): "
                                 "the connection was closed before any statement ran."),
                  isc_wirecrypt_incompatible);
}

LinkState Database::linkState() {
    Transaction tr(*this, TransactionOptions::readCommitted().readOnly(), DefaultAction::Rollback);
    Statement st(*this, tr);
    st.setSql(
        QStringLiteral("select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') as \"red\", "
                       "rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED') as \"cifrado\", "
                       "rdb$get_context('SYSTEM', 'WIRE_COMPRESSED') as \"comprimido\" from rdb$database"));
    st.execute();
    LinkState link;
    link.network = !st.field(QStringLiteral("red")).asString().isEmpty();
    link.encrypted = st.field(QStringLiteral("cifrado")).asString() == QLatin1String("TRUE");
    link.compressed = st.field(QStringLiteral("comprimido")).asString() == QLatin1String("TRUE");
    st.close();
    tr.rollback();
    return link;
}

void Database::abortConnection() noexcept {
    std::lock_guard<std::mutex> lock(attachmentMutex_);
    IAttachment* attachment = attachment_.get();
    if (!attachment) return;
    try {
        fbapi::Status st;
        attachment->cancelOperation(&st, fb_cancel_abort);
    } catch (const FbException&) {
    }
}

void Database::close() {
    if (!attachment_) return;
    // Every step runs even when an earlier one fails (a lost connection fails them all): the
    // connection must end up closed, so that it can be opened again; the first error is raised.
    std::optional<DbError> failure;
    const auto active = transactions_;
    for (Transaction* t : active) {
        try {
            t->endWithDefaultAction();
        } catch (const DbError& e) {
            if (!failure) failure = e;
        }
    }
    for (Transaction* t : active) t->closeCursors(true);
    if (!attachment_) {  // dropped on the way: a transaction found the connection lost
        watchdog_.reset();
        if (failure) throw *failure;
        return;
    }
    // One more reference keeps the object alive for an abort that the request timeout sends
    // while the detach waits; the attachment is forgotten under the lock, so that no later
    // abort reaches it.
    IAttachment* attachment = attachment_.get();
    attachment->addRef();
    bool detached = false;
    try {
        Request request(*this);
        fbapi::Status st;
        attachment->detach(&st);
        detached = true;
    } catch (const FbException& e) {
        if (!failure) failure = fbapi::errorOf(e.getStatus());
    }
    {
        std::lock_guard<std::mutex> lock(attachmentMutex_);
        if (detached)
            attachment_.take();  // the detach gave it back
        else
            attachment_.reset();
    }
    attachment->release();
    watchdog_.reset();
    if (failure) throw *failure;
}

void Database::createDatabase(const QString& name, const QStringList& params, int pageSize) {
    try {
        fbapi::Status st;
        const auto dpb = buildDpb(params, {}, pageSize, true);
        const QByteArray file = name.toUtf8();
        std::unique_lock<std::mutex> turno(embeddedOpenMutex(), std::defer_lock);
        if (isLocalFile(file)) turno.lock();
        fbapi::Ref<IAttachment> att(
            fbapi::provider()->createDatabase(&st, file.constData(), unsigned(dpb.size()), dpb.data()));
        att->detach(&st);
        att.take();
    } catch (const FbException& e) {
        fbapi::raise(e);
    }
}

void Database::registerTransaction(Transaction* t) { transactions_.push_back(t); }

void Database::unregisterTransaction(Transaction* t) {
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), t), transactions_.end());
}

}  // namespace db
