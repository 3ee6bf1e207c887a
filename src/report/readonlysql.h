#pragma once
#include <QString>

namespace report {

// Why a template's query is not a statement that only reads, in Spanish; empty when it is.
// It must be one SELECT (a WITH ... SELECT included): anything else (EXECUTE BLOCK, EXECUTE
// PROCEDURE, DML, DDL, a second statement after ";") is refused, and so are the parts of a
// SELECT that write in spite of a read-only transaction: WITH LOCK, GEN_ID, NEXT VALUE FOR and
// RDB$SET_CONTEXT. Comments, string literals (q'{...}' included) and quoted identifiers are
// read as the engine reads them, so no word inside them counts.
QString whyNotReadOnly(const QString& sql);

}  // namespace report
