#pragma once
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

// The local database: open for as long as the program runs, shared by every window.
class TDataModule1 {
public:
    TDataModule1();
    ~TDataModule1();

    db::Database ibd1;     // declared first: destroyed last
    db::Transaction ibt1;  // read_committed, rec_version, nowait; default commit
    db::Statement sqldm;   // used only by the main window's start checks
};

extern TDataModule1* DataModule1;
