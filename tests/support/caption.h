#pragma once
#include <QAbstractButton>
#include <QString>

// A button's caption as the user reads it: the "&" that underlines its key letter is not
// shown (no caption of the program holds a literal "&").
inline QString captionVisible(const QAbstractButton* b) { return QString(b->text()).remove(QLatin1Char('&')); }
