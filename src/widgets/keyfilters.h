#pragma once

#include <QString>
#include <QtGlobal>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace widgets {

// The system's default beep. Counted, so tests can tell that a key was refused.
void beep();
int beepCount();

// The key puts a character into an edit: printable text that is not a Ctrl or Ctrl+Shift
// shortcut. Alt and AltGr (Ctrl+Alt) combinations do type characters.
bool isTypedCharacter(const QKeyEvent* k);

// Lets through typed digits "0" to "9" and backspace; any other typed character is
// discarded with a beep. Editing keys (arrows, delete, tab) and shortcuts are not characters
// and pass. Texts set by the program or pasted are not filtered.
void installDigitsOnly(QWidget* w);

// Digits only (as installDigitsOnly), and never a number above `maximo`: a digit that would
// pass it is discarded with a beep; a pasted or dropped text that is not such a number is
// refused whole. Texts set by the program are shown as they are.
void installDigitsUpTo(QLineEdit* e, qint64 maximo);
// Whether a text is a number that installDigitsUpTo lets in: one or more digits, at most `maximo`.
bool digitsUpTo(const QString& text, qint64 maximo);

// A text field whose value reaches the union (its server and the export file): ";" (the
// file's field separator), control characters and characters the file's code page cannot
// hold are refused. A typed one is discarded with a beep; pasted or composed text goes in
// without them, with a beep. Texts set by the program (a stored record) are shown as stored.
void installUnionTextFilter(QLineEdit* e);
// What the filter lets in of a pasted text: a line break or tab becomes a blank, every other
// refused character is left out.
QString acceptedUnionText(const QString& text);

// Every letter typed (or pasted) is turned to upper case as it goes in.
void makeUpperCase(QLineEdit* e);

}  // namespace widgets
