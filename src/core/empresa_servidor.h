#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "core/empresas.h"
#include "data/database.h"
#include "data/transaction.h"
#include "tablas/bloqueo_empresa.h"

// A company database on the office's Firebird server: the link (encrypted, as the union's) and
// the lock that keeps a second workstation out while this one has the company open.
namespace empresa_servidor {

// Names the company's database on `base` with its login: a local file takes the embedded
// engine's user alone; a server one its user and password over an encrypted, compressed link.
void configurar(db::Database& base, const empresas::Empresa& empresa);

// "La empresa <nombre> ya esta abierta en otra computadora (<usuario>@<equipo>, desde <hora>)."
QString mensajeAbierta(const QString& nombre, const tablas::bloqueo_empresa::Fila& dueno);

// This workstation's name for the lock row: user and host.
tablas::bloqueo_empresa::Fila duenoActual();

// Holds the lock on a connection of its own for as long as it lives; the server frees it when
// the object goes or when the process dies and its connection drops.
class Bloqueo {
public:
    // Takes the lock, creating its table when missing. Empty message when it is held; otherwise
    // the text for the user (another workstation has the company open, or the server failed).
    // `razonSocial` reads the company's name on the open connection for that text (the list
    // may not know it yet); without it, the list's name or the CUIT is used.
    using LectorNombre = std::function<QString(db::Database&)>;
    static std::unique_ptr<Bloqueo> tomar(const empresas::Empresa& empresa, QString* mensaje,
                                          const LectorNombre& razonSocial = {});
    ~Bloqueo();

private:
    Bloqueo() = default;
    db::Database base_;
    std::unique_ptr<db::Transaction> tr_;
};

}  // namespace empresa_servidor
