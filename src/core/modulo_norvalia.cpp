/*
 * Sets up the connection to the union's server and words its failure for the user.
 * configurarBaseNorvalia takes the server, login and time-out from the settings and hands the link
 * to configurarEnlaceNorvalia, which requires encryption and an Srp login and sets compression.
 * The TDataModule2 constructor applies this to its database once.
 */
#include "core/modulo_norvalia.h"

#include "core/settings.h"
#include "data/dberror.h"

TDataModule2* DataModule2 = nullptr;

void configurarEnlaceNorvalia(db::Database& base, bool compresion) {
    // WireCompression follows the flag; the other two lines are fixed.
    base.setConfig({QStringLiteral("WireCrypt = Required"), QStringLiteral("AuthClient = Srp256, Srp"),
                    compresion ? QStringLiteral("WireCompression = true") : QStringLiteral("WireCompression = false")});
    base.setRequireEncryption(true);
}

void configurarBaseNorvalia(db::Database& base, const Settings& s) {
    base.setDatabaseName(s.unionDatabase);
    base.setParams({"user_name=" + s.unionUser, "password=" + s.unionPassword,
                    "connect_timeout=" + QString::number(s.unionConnectTimeout)});
    configurarEnlaceNorvalia(base, s.unionCompression);
}

QString mensajeSinConexionNorvalia(const std::exception& e) {
    const QString primera = QStringLiteral("No hay conexion con la base de Norvalia.\n");
    // Only a DbError carries the engine's message and a classified cause. Any other exception
    // gives its what() text and the cause Otra.
    const auto* d = dynamic_cast<const db::DbError*>(&e);
    const QString original = d ? d->message() : QString::fromLocal8Bit(e.what());
    const db::CausaError causa = d ? db::causaDe(*d) : db::CausaError::Otra;
    // A known cause gets its own Spanish text, built from the engine's message.
    if (causa != db::CausaError::Otra) return primera + db::textoParaUsuario(causa, original);
    const QString texto = primera + QStringLiteral("Intentelo en unos minutos por favor.");
    // A blank message is left out instead of adding an empty Detalle section.
    return original.trimmed().isEmpty() ? texto : texto + QStringLiteral("\n\nDetalle:\n") + original.trimmed();
}

TDataModule2::TDataModule2()
    : tr_norvalia(base_norvalia, db::TransactionOptions::readCommitted(), db::DefaultAction::Commit),
      sql_norvalia(base_norvalia, tr_norvalia) {
    // The settings current at construction are used; later changes do not reach this connection
    // unless it is configured again.
    configurarBaseNorvalia(base_norvalia, Settings::current());
}

TDataModule2::~TDataModule2() = default;
