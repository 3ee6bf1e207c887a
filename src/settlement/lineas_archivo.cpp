/*
 * Splits a file's bytes into numbered lines. The bytes come either whole from memory or from a
 * device read one piece at a time. `siguiente` looks for the next '\n' from where its last search
 * stopped, and calls `leerPieza` while none is found and more can be read. `leerPieza` drops the
 * lines already given, appends one more piece to the buffer and reports the bytes read so far.
 * `alPrincipio` resets the counters and seeks the device back to 0, so the same lines can be read
 * again.
 */
#include "settlement/lineas_archivo.h"

#include <QIODevice>
#include <algorithm>

namespace settlement {

// `fin_` starts true for bytes in memory, so `siguiente` never calls `leerPieza`, which needs a
// device.
LineasArchivo::LineasArchivo(QByteArrayView bytes) : memoria_(bytes), tamano_(bytes.size()), fin_(true) {}

// A piece of at least one byte keeps each read able to move forward.
LineasArchivo::LineasArchivo(QIODevice* archivo, qsizetype pieza, Avance avance)
    : archivo_(archivo), pieza_(std::max<qsizetype>(1, pieza)), avance_(std::move(avance)), tamano_(archivo->size()) {}

void LineasArchivo::alPrincipio() {
    numero_ = 0;
    inicio_ = 0;
    buscado_ = 0;
    agotado_ = false;
    if (!archivo_) return;
    buffer_.clear();
    leidos_ = 0;
    fin_ = false;
    // After a failed seek the error stays set, so the next `siguiente` returns false at once.
    if (!archivo_->seek(0)) {
        error_ = archivo_->errorString();
        fin_ = true;
    }
}

bool LineasArchivo::leerPieza() {
    // What was already given goes; the line still open stays at the front.
    buffer_.remove(0, inicio_);
    // `buscado_` moves with the removed bytes, so the search does not go again over bytes already
    // known to hold no '\n'.
    buscado_ -= inicio_;
    inicio_ = 0;
    const qsizetype antes = buffer_.size();
    // A line longer than a piece grows the buffer by doubling, never by a piece at a time.
    if (buffer_.capacity() < antes + pieza_) buffer_.reserve(std::max(antes + pieza_, 2 * buffer_.capacity()));
    buffer_.resize(antes + pieza_);
    const qint64 n = archivo_->read(buffer_.data() + antes, pieza_);
    // On a read error the buffer shrinks back to what it held before the read.
    buffer_.resize(antes + std::max<qint64>(n, 0));
    if (n < 0) {
        error_ = archivo_->errorString();
        fin_ = true;
        return false;
    }
    if (n == 0) fin_ = true;
    leidos_ += n;
    if (avance_ && !avance_(leidos_)) {
        cancelado_ = true;
        return false;
    }
    return true;
}

bool LineasArchivo::siguiente(QByteArrayView* linea, int* numero) {
    if (agotado_ || cancelado_ || !error_.isEmpty()) return false;
    QByteArrayView datos = archivo_ ? QByteArrayView(buffer_) : memoria_;
    qsizetype fin = -1;
    for (;;) {
        // Starting at max(inicio_, buscado_) means each byte is searched once, even for a line
        // that spans several pieces.
        fin = datos.indexOf('\n', std::max(inicio_, buscado_));
        if (fin >= 0 || fin_) break;
        buscado_ = datos.size();
        if (!leerPieza()) return false;
        datos = QByteArrayView(buffer_);
    }
    // With no line end left and nothing more to read, the rest is the last line. For example
    // "a\nb" gives "a" and then "b", and "a\n" gives "a" and then "".
    if (fin < 0) {
        fin = datos.size();
        agotado_ = true;
    }
    QByteArrayView l = datos.sliced(inicio_, fin - inicio_);
    if (l.endsWith('\r')) l.chop(1);
    inicio_ = fin + 1;
    buscado_ = inicio_;
    *linea = l;
    *numero = ++numero_;
    return true;
}

}  // namespace settlement
