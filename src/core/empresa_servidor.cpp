#include "core/empresa_servidor.h"

#include <QSysInfo>

#include "core/modulo_norvalia.h"
#include "data/dberror.h"

namespace empresa_servidor {

using tablas::bloqueo_empresa::Fila;

void configurar(db::Database& base, const empresas::Empresa& empresa) {
    base.setDatabaseName(empresa.base);
    if (!empresa.enServidor()) {
        base.setParams({QString(), QStringLiteral("user_name=sysdba")});
        base.setConfig({});
        base.setRequireEncryption(false);
        return;
    }
    // The company's employees travel on this link as they do to the union: encrypted, Srp only.
    base.setParams({QStringLiteral("user_name=") + empresa.usuario, QStringLiteral("password=") + empresa.clave,
                    QStringLiteral("connect_timeout=15")});
    configurarEnlaceNorvalia(base, true);
}

QString mensajeAbierta(const QString& nombre, const Fila& dueno) {
    const QString hora = dueno.desde.date() == QDate::currentDate()
                             ? dueno.desde.toString(QStringLiteral("HH:mm"))
                             : dueno.desde.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return QStringLiteral("La empresa %1 ya esta abierta en otra computadora (%2@%3, desde %4).")
        .arg(nombre.trimmed(), dueno.usuario, dueno.equipo, hora);
}

Fila duenoActual() {
    Fila f;
    f.usuario = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME", QStringLiteral("usuario")));
    f.equipo = QSysInfo::machineHostName();
    f.desde = QDateTime::currentDateTime();
    return f;
}

std::unique_ptr<Bloqueo> Bloqueo::tomar(const empresas::Empresa& empresa, QString* mensaje,
                                        const LectorNombre& razonSocial) {
    std::unique_ptr<Bloqueo> b(new Bloqueo);
    try {
        configurar(b->base_, empresa);
        b->base_.open();
        tablas::bloqueo_empresa::crearSiFalta(b->base_);
        b->tr_ =
            std::make_unique<db::Transaction>(b->base_, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        b->tr_->start();
        try {
            tablas::bloqueo_empresa::bloquear(*b->tr_);
        } catch (const db::DbError& e) {
            if (db::causaDe(e) != db::CausaError::DatosEnUso) throw;
            db::Transaction lectura(b->base_, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
            const std::optional<Fila> dueno = tablas::bloqueo_empresa::leerDueno(lectura);
            QString nombre;
            try {
                if (razonSocial) nombre = razonSocial(b->base_).trimmed();
            } catch (const db::DbError&) {
                // The refusal still names the company, by the list's name or its CUIT.
            }
            if (nombre.isEmpty()) nombre = empresa.nombre.isEmpty() ? empresa.cuit : empresa.nombre;
            if (mensaje)
                *mensaje = mensajeAbierta(
                    nombre, dueno.value_or(Fila{0, QStringLiteral("?"), QStringLiteral("?"), QDateTime()}));
            return nullptr;
        }
        // The holder's name is committed apart, so that the others can read it while the lock stays.
        db::Transaction anota(b->base_, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        tablas::bloqueo_empresa::anotarDueno(anota, duenoActual());
        anota.commit();
    } catch (const db::DbError& e) {
        if (mensaje)
            *mensaje = QStringLiteral("No se pudo abrir la empresa en el servidor:\n%1\n\n%2")
                           .arg(empresa.base, db::textoParaUsuario(e));
        return nullptr;
    }
    if (mensaje) mensaje->clear();
    return b;
}

Bloqueo::~Bloqueo() {
    try {
        tr_.reset();
        base_.close();
    } catch (const db::DbError&) {
    }
}

}  // namespace empresa_servidor
