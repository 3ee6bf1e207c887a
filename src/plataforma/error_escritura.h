#pragma once
#include <QString>
#include <stdexcept>

namespace privado {

// A private file that could not be written: the text names the file and the system's error,
// and the system's error number (errno, 0 when none) tells the common causes apart.
class ErrorDeEscritura : public std::runtime_error {
public:
    explicit ErrorDeEscritura(const QString& mensaje, int numero = 0)
        : std::runtime_error(mensaje.toStdString()), mensaje_(mensaje), numero_(numero) {}
    const QString& mensaje() const { return mensaje_; }
    int numero() const { return numero_; }

private:
    QString mensaje_;
    int numero_ = 0;
};

}  // namespace privado
