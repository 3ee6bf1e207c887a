#pragma once
#include <QString>
#include <exception>

#include "data/database.h"

struct Settings;

// The union's link carries every employee's personal data: it must be encrypted, with a login
// that never gives the server the password (Srp only, never Legacy_Auth), and open() proves the
// encryption on the connection before anything is read or written. Compression as the
// settings say.
void configurarEnlaceNorvalia(db::Database& base, bool compresion);
// The union connection as the settings describe it: server, login, time-out and link.
void configurarBaseNorvalia(db::Database& base, const Settings& s);

// The message of a union connection that could not be opened: the fixed first line, then the
// Spanish sentence of its cause with the engine's text under "Detalle:".
QString mensajeSinConexionNorvalia(const std::exception& e);

// The union's server: opened by the version check (and closed again) and by the send window,
// each through a norvalia::Conexion, the only way to its units of work and statements.
class TDataModule2 {
public:
    TDataModule2();
    ~TDataModule2();

    db::Database base_norvalia;
};

extern TDataModule2* DataModule2;
