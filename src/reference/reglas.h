#pragma once
#include <QString>

// Small rules of the reference windows that need no window to be stated.
namespace reglas {

// The stored leaving reason of the employee window's list position: 0 to 3 are the reasons,
// anything else (no selection, the empty fifth item) is -1, an employee who has not left.
int motivoBajaAlmacenado(int itemIndex);

// A text as an SQL string literal: enclosed in single quotes, each quote inside doubled.
QString textoCitado(const QString& text);

}  // namespace reglas
