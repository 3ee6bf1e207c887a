/*
 * Sets up a throwaway program for window tests: fresh local and union databases copied into a
 * temporary folder and made the current Settings, a cleared modal log with a responder giving the
 * default answer, then DataModule1 opened on the local database and DataModule2 created; the
 * destructor undoes this in reverse.
 */
#include "support/testapp.h"

#include <QDir>

#include "core/modulo_database.h"
#include "core/modulo_norvalia.h"
#include "core/settings.h"
#include "modal/modal.h"
#include "support/testdb.h"

TestApp::TestApp(bool seed) : tmp_(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/norvalia-test-XXXXXX")) {
    testdb::initEmbedded();
    local_ = testdb::createLocalDatabase(tmp_->path(), seed);
    union_ = testdb::createUnionDatabase(tmp_->path());
    Settings s = Settings::defaults(tmp_->path());
    s.unionDatabase = union_;
    s.unionUser = "sysdba";
    s.backupFolder = tmp_->path() + "/bkp";
    Settings::setCurrent(s);
    modal::clearLog();
    // By default every question gets its safe answer: the default button, Cancel, or a closed dialog.
    modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? r.defaultButton : 0; });
    DataModule1 = new TDataModule1;
    DataModule1->ibd1.setDatabaseName(local_);
    DataModule1->ibd1.open();
    DataModule2 = new TDataModule2;
}

// DataModule2 goes before DataModule1, the reverse of creation, and both globals are set to null
// so the next TestApp starts with neither.
TestApp::~TestApp() {
    delete DataModule2;
    DataModule2 = nullptr;
    delete DataModule1;
    DataModule1 = nullptr;
    modal::clearResponder();
    modal::clearLog();
}

QString TestApp::dir() const { return tmp_->path(); }
QString TestApp::localDb() const { return local_; }
QString TestApp::unionDb() const { return union_; }
