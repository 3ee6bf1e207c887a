#pragma once
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include "data/fb_ref.h"

namespace Firebird {
class IAttachment;
class FbException;
}  // namespace Firebird

namespace db {

class Transaction;
class Statement;
class Watchdog;

// What carries a connection: a network link (or a file opened in process), and whether the
// link is encrypted and compressed, as the server itself reports it.
struct LinkState {
    bool network = false;
    bool encrypted = false;
    bool compressed = false;
};

// A connection to one Firebird database, SQL dialect 3.
// A name without a host ("/dir/norvalia.fdb") opens the file in process (embedded);
// "host:/path" or "host/port:/path" goes through the network.
class Database {
public:
    Database();
    ~Database();  // closes: active transactions end with their default action
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setDatabaseName(const QString& name) { name_ = name; }
    const QString& databaseName() const { return name_; }
    // Parameter lines as the connection component takes them: "user_name=sysdba", "password=...",
    // "lc_ctype=UTF8"; empty lines are ignored. UTF8 is used when no lc_ctype is given.
    void setParams(const QStringList& lines) { params_ = lines; }
    const QStringList& params() const { return params_; }
    // Lines of Firebird's own per-connection configuration (isc_dpb_config), such as
    // "WireCrypt = Required"; kept apart from the parameter lines, which name the login.
    void setConfig(const QStringList& lines) { config_ = lines; }
    const QStringList& config() const { return config_; }
    // When on, open() refuses a network link that the server does not report as encrypted:
    // the connection is closed again before any statement runs (DbError with
    // isc_wirecrypt_incompatible). A file opened in process has no link and passes.
    void setRequireEncryption(bool on) { requireEncryption_ = on; }
    bool requiresEncryption() const { return requireEncryption_; }
    // For a server on the network: each request waits at most this long for its answer; then
    // the connection is broken off and the request fails with kRequestTimeout. Zero: no limit.
    // Takes effect at the next open().
    void setRequestTimeout(std::chrono::milliseconds limit) { requestTimeout_ = limit; }
    std::chrono::milliseconds requestTimeout() const { return requestTimeout_; }
    // The owner's check before each transaction starts here: it may reopen a lost connection,
    // or refuse by throwing DbError. With one set, a connection found lost (or given up on
    // after the request timeout) is dropped at once, so that nothing more goes through it
    // until the check opens it again.
    void setBeforeStart(std::function<void(Database&)> check) { beforeStart_ = std::move(check); }
    // When off, open() attaches without firing the database's ON CONNECT and transaction
    // triggers (isc_dpb_no_db_triggers; only the owner or SYSDBA may ask): for a database
    // that came from outside and is opened to be checked before anything of it may run.
    void setDatabaseTriggers(bool on) { databaseTriggers_ = on; }
    bool databaseTriggers() const { return databaseTriggers_; }

    void open();   // throws DbError with Firebird's text
    void close();  // every active transaction ends with its default action first
    bool isOpen() const { return bool(attachment_); }
    // Closes at once without committing anything: every active transaction rolls back (on a
    // dead link only the server's own rollback remains) and the link is broken off first, so
    // that nothing waits on a server that stopped answering. Never throws.
    void drop() noexcept;
    // Dropped because it was lost or by drop(), and not opened since.
    bool lost() const { return lost_; }
    // The drop rolled back a transaction that had written: work under way was lost with it.
    bool droppedWrites() const { return droppedWrites_; }
    // Breaks the connection off from another thread, for a server that stopped answering: the
    // request waiting for it fails at once and the connection is unusable until closed and
    // opened again. Never throws. Safe while close() runs on the connection's own thread: the
    // two exclude each other, so an abort never reaches a connection being released.
    void abortConnection() noexcept;
    // Asks the server what carries this open connection (RDB$GET_CONTEXT's SYSTEM values).
    LinkState linkState();

    Firebird::IAttachment* attachment() const { return attachment_.get(); }

    // How many transactions that ran a statement other than a query have committed through
    // this object since it was made (across closes and opens): nothing written means zero.
    int committedWrites() const { return committedWrites_; }

    // Creates a new database file (used by tools and tests, never by the program's windows).
    static void createDatabase(const QString& name, const QStringList& params, int pageSize = 8192);

private:
    friend class Transaction;
    friend class Statement;
    // Counts one request to the server against the request timeout; nested ones share it.
    class Request {
    public:
        explicit Request(Database& db);
        ~Request();
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

    private:
        Database& db_;
    };
    // Raises a failure of the client library as DbError; a lost or timed-out connection with a
    // check before start is dropped first.
    [[noreturn]] void fail(const Firebird::FbException& e);
    void registerTransaction(Transaction* t);
    void unregisterTransaction(Transaction* t);
    void refuseClearLink();

    QString name_;
    QStringList params_;
    QStringList config_;
    bool requireEncryption_ = false;
    std::chrono::milliseconds requestTimeout_{0};
    std::function<void(Database&)> beforeStart_;
    std::unique_ptr<Watchdog> watchdog_;
    int requestDepth_ = 0;
    bool dropping_ = false;
    bool lost_ = false;
    bool droppedWrites_ = false;
    bool databaseTriggers_ = true;
    fbapi::Ref<Firebird::IAttachment> attachment_;
    std::mutex attachmentMutex_;  // between abortConnection() and the attachment's release
    std::vector<Transaction*> transactions_;
    int committedWrites_ = 0;
};

}  // namespace db
