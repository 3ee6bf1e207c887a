#pragma once
#include <QApplication>
#include <exception>

// Shows an error that no handler caught with the error's own text, preceded by a Spanish
// sentence when the cause is a common one (db::textoParaUsuario); the program goes on.
void reportUnhandledError(const std::exception& e);

// The application object: every event handler runs inside the general error report.
class NorvaliaApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
