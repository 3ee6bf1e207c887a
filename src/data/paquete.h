#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "data/batch.h"

namespace db {

// Many rows in a few large parameters, unpacked by the server inside one EXECUTE BLOCK:
// Firebird 3 has no batch interface, and a request of separate values per row runs out of
// contexts long before its message is large. Each row is a record: a one-byte tag naming its
// kind, then each value as three ASCII digits of its length in bytes and the bytes. Texts
// travel as UTF-8, integers in decimal, amounts as exact decimals, dates as yyyy-mm-dd; the
// server casts each back to the type the value had as a parameter. There are no nulls.
class Paquete {
public:
    // Bytes of one parameter: a VARCHAR(32000) CHARACTER SET OCTETS.
    static constexpr int kBytesPorParametro = 32000;

    // Appends one value to a record; throws DbError for a null or a text over 999 bytes.
    static void agregar(QByteArray& registro, const BatchValue& valor);
    // A record of the given kind and values.
    static QByteArray registro(char tipo, const std::vector<BatchValue>& valores);

    // Records go into the current parameter while they fit, then into a new one; a record
    // never straddles two. Throws DbError for a record larger than a parameter.
    void agregarRegistro(const QByteArray& registro);
    const std::vector<QByteArray>& parametros() const { return parametros_; }
    qint64 bytes() const { return bytes_; }
    bool vacio() const { return parametros_.empty(); }

private:
    std::vector<QByteArray> parametros_;
    qint64 bytes_ = 0;
};

// The PSQL that reads one record's values from the octets variable `buffer` at the byte
// position held in the integer variable `posicion` (1-based, just after the tag), moving it
// past them: each value lands in the block variable "<prefijo><column>", cast to the
// column's type. `largo` is an integer variable it uses on the way.
QString psqlLeerRegistro(const std::vector<BlockColumn>& columnas, const QString& prefijo, const QString& buffer,
                         const QString& posicion, const QString& largo);

// The declarations of those variables ("declare ... ;" lines).
QString psqlDeclararVariables(const std::vector<BlockColumn>& columnas, const QString& prefijo);

// A row's statement with its ":name" parameters turned into the block variables
// :"<prefijo>name" (quotes and comments left alone).
QString psqlSentenciaConVariables(const QString& sentencia, const QString& prefijo);

}  // namespace db
