#pragma once
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

// The union's server: opened by the version check (and closed again) and by the send window.
class TDataModule2 {
public:
    TDataModule2();
    ~TDataModule2();

    db::Database base_norvalia;
    db::Transaction tr_norvalia;
    db::Statement sql_norvalia;
};

extern TDataModule2* DataModule2;
