#pragma once
#include <QString>
#include <QStringList>

// Creates the database file `path` and runs the SQL scripts into it, in order. The file is
// built under a temporary name beside its place and renamed at the end, so an interrupted or
// failed creation never leaves a file that the next start would take as ready. Throws
// db::DbError (with a Spanish text) when a script is missing or a statement fails.
void crearBaseDesdeScripts(const QString& path, const QStringList& scripts);
