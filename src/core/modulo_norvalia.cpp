#include "core/modulo_norvalia.h"

#include "core/settings.h"

TDataModule2* DataModule2 = nullptr;

TDataModule2::TDataModule2()
    : tr_norvalia(base_norvalia, db::Transaction::readCommitted(), db::DefaultAction::Commit),
      sql_norvalia(base_norvalia, tr_norvalia) {
    const Settings& s = Settings::current();
    base_norvalia.setDatabaseName(s.unionDatabase);
    base_norvalia.setParams({"user_name=" + s.unionUser, "password=" + s.unionPassword,
                             "connect_timeout=" + QString::number(s.unionConnectTimeout)});
}

TDataModule2::~TDataModule2() = default;
