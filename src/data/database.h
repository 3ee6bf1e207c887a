#pragma once
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>
#include "data/fb_ref.h"

namespace Firebird {
class IAttachment;
}

namespace db {

class Transaction;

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
    // When off, open() attaches without firing the database's ON CONNECT and transaction
    // triggers (isc_dpb_no_db_triggers; only the owner or SYSDBA may ask): for a database
    // that came from outside and is opened to be checked before anything of it may run.
    void setDatabaseTriggers(bool on) { databaseTriggers_ = on; }
    bool databaseTriggers() const { return databaseTriggers_; }

    void open();   // throws DbError with Firebird's text
    void close();  // every active transaction ends with its default action first
    bool isOpen() const { return bool(attachment_); }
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
    void registerTransaction(Transaction* t);
    void unregisterTransaction(Transaction* t);
    void refuseClearLink();

    QString name_;
    QStringList params_;
    QStringList config_;
    bool requireEncryption_ = false;
    bool databaseTriggers_ = true;
    fbapi::Ref<Firebird::IAttachment> attachment_;
    std::mutex attachmentMutex_;  // between abortConnection() and the attachment's release
    std::vector<Transaction*> transactions_;
    int committedWrites_ = 0;
};

}  // namespace db
