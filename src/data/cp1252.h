#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

// Windows-1252, the single-byte code page of the export file and of the platform the union's
// reader runs on: Latin-1 plus ’ € — and the like in 0x80-0x9F. Qt offers no converter for it
// on every build, so the table lives here.
namespace cp1252 {

// The byte of a character, or -1 when the code page has no place for it.
int byteDe(char32_t c);
bool cabe(char32_t c);
// Bytes of a text; a character without a place becomes "?" (one per character, not per
// UTF-16 unit). decodificar(codificar(t)) == t for every text that fits, and
// codificar(decodificar(b)) == b for every byte string.
QByteArray codificar(QStringView texto);
QString decodificar(const QByteArray& bytes);

// A character that a text field bound for the union may hold: not the export file's field
// separator ";", not a control character (line ends, tab, the Unicode line and paragraph
// separators, ...), and held by the code page.
bool admitidoEnCampo(char32_t c);
// A stored text as a field of the export file: ";" and control characters become a blank,
// so a line keeps its fields; what the code page cannot hold becomes "?".
QString textoDeCampo(QStringView texto);

}  // namespace cp1252
