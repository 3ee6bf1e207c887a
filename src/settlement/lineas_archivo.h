#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

class QIODevice;

namespace settlement {

// The lines of a file's bytes, each without its line end ("\n", and a "\r" before it) and
// numbered from 1; the text after the last line end is a line too, so a file ending in a line
// end ends in an empty line. A file is read a piece at a time: only the piece at hand and the
// line that crosses it stay in memory, however large the file. Bytes already in memory are
// taken as they are. Any number of passes: `alPrincipio` starts again from the first line.
class LineasArchivo {
public:
    // Called after each piece read with the bytes read so far in this pass; false stops the
    // reading, as if the file ended there (`cancelado` says so).
    using Avance = std::function<bool(qint64 leidos)>;

    explicit LineasArchivo(QByteArrayView bytes);
    // `archivo` open for reading and able to seek; `pieza` is the size of each read.
    explicit LineasArchivo(QIODevice* archivo, qsizetype pieza = kPieza, Avance avance = {});

    // The next line, valid until the next call.
    bool siguiente(QByteArrayView* linea, int* numero);
    void alPrincipio();

    qint64 tamano() const { return tamano_; }
    bool cancelado() const { return cancelado_; }
    // Why the file could not be read to its end (its device's own text); empty when it could.
    const QString& error() const { return error_; }

    static constexpr qsizetype kPieza = qsizetype{256} * 1024;

private:
    bool leerPieza();

    QIODevice* archivo_ = nullptr;
    qsizetype pieza_ = kPieza;
    Avance avance_;
    QByteArrayView memoria_;  // the bytes, when they were given whole
    QByteArray buffer_;       // what was read and not yet given, from `inicio_`
    qsizetype inicio_ = 0;
    qsizetype buscado_ = 0;  // the buffer holds no line end before this
    qint64 leidos_ = 0;
    qint64 tamano_ = 0;
    bool fin_ = false;      // nothing more to read into the buffer
    bool agotado_ = false;  // the last line was given
    bool cancelado_ = false;
    int numero_ = 0;
    QString error_;
};

}  // namespace settlement
