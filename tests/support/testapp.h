#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A program environment for window tests: a temporary program folder with a fresh local
// database (and a union database file), Settings pointing at them, DataModule1 open and
// DataModule2 created, and a modal responder that records every question.
class TestApp {
public:
    explicit TestApp(bool seed = true);
    ~TestApp();

    QString dir() const;      // the temporary program folder
    QString localDb() const;  // <dir>/norvalia.fdb
    QString unionDb() const;  // <dir>/union.fdb (embedded union server stand-in)

private:
    std::unique_ptr<QTemporaryDir> tmp_;
    QString local_, union_;
};
