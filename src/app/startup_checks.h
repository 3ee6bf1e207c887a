#pragma once
#include <QString>

class TDataModule1;

// Points ibd1 at `path` and opens it. Returns "" on success, otherwise the message that
// tells the user which file could not be opened and why (the program then ends).
QString abrirBaseLocal(TDataModule1& dm, const QString& path);
