#pragma once
#include <QString>

// Small rules of the reference windows that need no window to be stated.
namespace reglas {

// The stored leaving reason of the employee window's list position: 0 to 3 are the reasons,
// anything else (no selection, the empty fifth item) is -1, an employee who has not left.
int motivoBajaAlmacenado(int itemIndex);

// A text as an SQL string literal: enclosed in single quotes, each quote inside doubled.
QString textoCitado(const QString& text);

// The union keeps the document number in a 32-bit integer column: digits only, at most
// 2147483647. A number the union cannot hold would stop every sending later.
inline constexpr qint64 kMaximoNroDocumento = 2147483647;
bool nroDocumentoValido(const QString& nroDni);

}  // namespace reglas
