#include "core/modulo_database.h"

#include "core/settings.h"
#include "report/renderer.h"
#include "report/report.h"

TDataModule1* DataModule1 = nullptr;

TDataModule1::TDataModule1()
    : ibt1(ibd1, db::TransactionOptions::readCommitted(), db::DefaultAction::Commit), sqldm(ibd1, ibt1) {
    // No password: the embedded engine decides rights by the user name alone.
    ibd1.setParams({"", "user_name=sysdba"});
    report::setLocalDatabase(&ibd1);
    report::setPdfFolder(Settings::current().exportFolder);
}

TDataModule1::~TDataModule1() { report::setLocalDatabase(nullptr); }
