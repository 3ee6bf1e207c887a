/*
 * Keeps a per-period summary of each company's database in a separate index database, for the
 * board to read without opening every company. leer and leerEmpresa build a Resumen from a
 * company's own tables; Indice stores and returns them, merging a new read or note with the stored
 * row under its mutex and emitting cambio after the commit. A single Indice per installation is
 * opened on first use by indice() behind a process-wide lock, and a file that failed to open is
 * not tried again until usarIndice or cerrarIndice clears it. actualizar, boletaPorCorreo and
 * aviso open it, do their part, and drop database errors.
 */
#include "oficina/tablero_indice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "reglas/boleta.h"
#include "core/empresa_servidor.h"
#include "core/settings.h"
#include "plataforma/archivo_privado.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/deposito.h"
#include "tablas/empresa.h"
#include "tablas/enviado.h"
#include "tablas/envio_pendiente.h"
#include "tablas/tablero_resumen.h"

namespace tablero {

// Every Estado has a word; the final empty return only covers a value outside the enum.
QString texto(Estado estado) {
    switch (estado) {
        case Estado::SinLiquidar:
            return QStringLiteral("sin liquidar");
        case Estado::Liquidado:
            return QStringLiteral("liquidado");
        case Estado::Enviado:
            return QStringLiteral("enviado");
        case Estado::SinConfirmar:
            return QStringLiteral("sin confirmar");
        case Estado::BoletaImpresa:
            return QStringLiteral("boleta impresa");
        case Estado::BoletaPorCorreo:
            return QStringLiteral("boleta enviada por correo");
        case Estado::Depositado:
            return QStringLiteral("depositado");
        case Estado::Vencido:
            return QStringLiteral("vencido");
    }
    return {};
}

// The order is the priority: deposited beats all, a pending sending beats overdue, and overdue
// beats every sent state; e.g. enviado and boletaImpresa with hoy past vence gives Vencido.
Estado estadoDe(const Hechos& h, const QDate& vence, const QDate& hoy) {
    if (h.depositado) return Estado::Depositado;
    if (h.envioPendiente) return Estado::SinConfirmar;
    // Overdue only strictly after the due day; on the due day itself the state stays as the facts
    // give it.
    if (vence.isValid() && hoy > vence) return Estado::Vencido;
    if (h.enviado && h.boletaPorCorreo) return Estado::BoletaPorCorreo;
    if (h.enviado && h.boletaImpresa) return Estado::BoletaImpresa;
    if (h.enviado) return Estado::Enviado;
    if (h.liquidado) return Estado::Liquidado;
    return Estado::SinLiquidar;
}

// Positive before the due date, 0 on it or with no date, negative after.
int Resumen::diasRestantes(const QDate& hoy) const { return vence.isValid() ? int(hoy.daysTo(vence)) : 0; }

namespace {

// Parses the boleta rules' "dd/MM/yyyy" text; a text that does not parse gives an invalid date,
// which everything here treats as no due date.
QDate venceDe(const QString& periodo) {
    return QDate::fromString(boleta::venceEnvio(periodo), QStringLiteral("dd/MM/yyyy"));
}

// Every Resumen field must be copied here and back in deFila, or it is lost on the way through the
// index.
tablero_resumen::Fila aFila(const Resumen& r) {
    tablero_resumen::Fila f;
    f.base = r.base;
    f.periodo = r.periodo;
    f.cuit = r.cuit;
    f.nombre = r.nombre;
    f.empleados = r.empleados;
    f.liquidado = r.hechos.liquidado;
    f.enviado = r.hechos.enviado;
    f.pendiente = r.hechos.envioPendiente;
    f.impresa = r.hechos.boletaImpresa;
    f.correo = r.hechos.boletaPorCorreo;
    f.depositado = r.hechos.depositado;
    f.importe = r.importe;
    f.vence = r.vence;
    f.aviso = r.aviso;
    f.problema = r.problema;
    f.leido = r.leido;
    return f;
}

Resumen deFila(const tablero_resumen::Fila& f) {
    Resumen r;
    r.base = f.base;
    r.periodo = f.periodo;
    r.cuit = f.cuit;
    r.nombre = f.nombre;
    r.empleados = int(f.empleados);
    r.hechos.liquidado = f.liquidado;
    r.hechos.enviado = f.enviado;
    r.hechos.envioPendiente = f.pendiente;
    r.hechos.boletaImpresa = f.impresa;
    r.hechos.boletaPorCorreo = f.correo;
    r.hechos.depositado = f.depositado;
    r.importe = f.importe;
    // Rows saved without a due date get it recomputed from the period.
    r.vence = f.vence.isValid() ? f.vence : venceDe(f.periodo);
    r.aviso = f.aviso;
    r.problema = f.problema;
    r.leido = f.leido;
    return r;
}

// The index is created under a private temporary name and renamed when complete, so a cut
// creation never leaves a half-made file at its name.
void crearIndice(const QString& archivo) {
    const QFileInfo destino(archivo);
    if (!privado::crearCarpeta(destino.absolutePath()))
        throw db::DbError(QStringLiteral("No se pudo crear la carpeta %1.").arg(destino.absolutePath()));
    // Made under the destination's own folder with a dot-prefixed name derived from the file's, so
    // the finished file is only renamed into place.
    const QString carpeta =
        privado::carpetaTemporal(destino.absolutePath(), QStringLiteral(".%1.nueva-").arg(destino.fileName()));
    if (carpeta.isEmpty()) throw db::DbError(QStringLiteral("No se pudo crear el archivo %1.").arg(archivo));
    const QString parcial = QDir(carpeta).filePath(destino.fileName());
    try {
        db::Database::createDatabase(parcial, {QStringLiteral("user_name=sysdba")});
        // Access is restricted before the schema is written; any failure in this block removes the
        // whole temporary folder in the catch.
        if (!privado::restringir(parcial))
            throw db::DbError(QStringLiteral("No se pudo restringir el acceso al archivo %1.").arg(parcial));
        db::Database base;
        base.setDatabaseName(parcial);
        base.setParams({QStringLiteral("user_name=sysdba")});
        base.open();
        {
            // The schema runs in its own transaction; without the commit the Rollback default
            // would undo it at scope exit.
            db::Transaction tr(base, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
            db::Statement st(base, tr);
            st.setSql(tablero_resumen::esquema());
            st.execute();
            tr.commit();
        }
        base.close();
    } catch (const db::DbError&) {
        privado::quitarCarpeta(carpeta);
        throw;
    }
    // Another process may have created it meanwhile: theirs stays.
    QFile::rename(parcial, destino.absoluteFilePath());
    privado::quitarCarpeta(carpeta);
    // Succeeds whenever a file stands at the name afterwards, whether this process's or another's.
    if (!destino.exists()) throw db::DbError(QStringLiteral("No se pudo crear el archivo %1.").arg(archivo));
}

}  // namespace

// Reads inside the caller's transaction; starts from the list's CUIT and name and takes the
// company table's, trimmed, when it has a row.
Resumen leer(db::Database& base, db::Transaction& tr, const empresas::Empresa& empresa, const QString& periodo) {
    (void)base;
    Resumen r;
    r.base = empresa.base;
    r.periodo = periodo;
    r.cuit = empresa.cuit;
    r.nombre = empresa.nombre;
    r.vence = venceDe(periodo);
    if (const auto e = tablas::empresa::leer(tr)) {
        r.cuit = e->cuit.trimmed();
        r.nombre = e->nombre.trimmed();
    }
    // A row for the period is what marks it liquidated; enviado and impresion count only when
    // exactly 1.
    if (const auto p = tablas::enviado::leer(tr, periodo)) {
        r.hechos.liquidado = true;
        r.hechos.enviado = p->enviado.value_or(0) == 1;
        r.hechos.boletaImpresa = p->impresion.value_or(0) == 1;
        r.importe = p->importe;
    }
    r.hechos.depositado = deposito::fechaDe(tr, periodo).has_value();
    // Any pending sending whose trimmed period matches marks the summary, which estadoDe turns
    // into SinConfirmar unless deposited.
    for (const envio_pendiente::EnvioPendiente& f : envio_pendiente::todos(tr))
        if (f.periodo.trimmed() == periodo) r.hechos.envioPendiente = true;
    // Liquidated periods count their lines; otherwise the count tablero_cuentas::legajos gives, so
    // an unliquidated month still has a figure.
    r.empleados =
        int(r.hechos.liquidado ? tablero_cuentas::lineasDelPeriodo(tr, periodo) : tablero_cuentas::legajos(tr));
    // Stamped at read time; filas compares it with the board's opening time to mark the row
    // confirmed.
    r.leido = QDateTime::currentDateTime();
    return r;
}

Resumen leerEmpresa(const empresas::Empresa& empresa, const QString& periodo) {
    Resumen r;
    r.base = empresa.base;
    r.periodo = periodo;
    r.cuit = empresa.cuit;
    r.nombre = empresa.nombre;
    r.vence = venceDe(periodo);
    // A local base that is not a file is reported without trying to open it; a server base always
    // gets the attempt.
    if (!empresa.enServidor() && !QFileInfo(empresa.base).isFile()) {
        r.problema = QStringLiteral("no se encuentra la base");
        return r;
    }
    try {
        db::Database base;
        empresa_servidor::configurar(base, empresa);
        base.open();
        {
            db::Transaction tr(base, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
            // The assignment happens only after leer returns, so a read that throws midway leaves
            // r with the list's identity, to which the problem is added.
            r = leer(base, tr, empresa, periodo);
        }
        base.close();
    } catch (const db::DbError& e) {
        // Errors become a problem text instead of escaping; guardarLectura then keeps the previous
        // figures with this problem.
        r.problema = QStringLiteral("no se puede leer la base: ") + e.message().trimmed();
    } catch (const std::exception& e) {
        r.problema = QStringLiteral("no se puede leer la base: ") + QString::fromLocal8Bit(e.what());
    }
    return r;
}

Indice::Indice(const QString& archivo) : archivo_(QFileInfo(archivo).absoluteFilePath()) {
    // Created on first use; a creation or open failure throws DbError out of the constructor,
    // which indice() catches.
    if (!QFileInfo(archivo_).isFile()) crearIndice(archivo_);
    db_ = std::make_unique<db::Database>();
    db_->setDatabaseName(archivo_);
    db_->setParams({QStringLiteral("user_name=sysdba")});
    db_->open();
}

Indice::~Indice() {
    // Taken so a call under way on another thread finishes before the connection closes.
    std::lock_guard<std::mutex> cerrojo(mutex_);
    try {
        db_->close();
    } catch (const db::DbError&) {  // NOLINT(bugprone-empty-catch): the process goes on without it
    }
}

std::vector<Resumen> Indice::delPeriodo(const QString& periodo) {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    // Never committed: the Rollback default ends the read when tr leaves scope.
    db::Transaction tr(*db_, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
    std::vector<Resumen> out;
    for (const tablero_resumen::Fila& f : tablero_resumen::delPeriodo(tr, periodo)) out.push_back(deFila(f));
    return out;
}

std::optional<Resumen> Indice::buscar(const QString& base, const QString& periodo) {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    db::Transaction tr(*db_, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
    const auto f = tablero_resumen::leer(tr, base, periodo);
    if (!f) return std::nullopt;
    return deFila(*f);
}

void Indice::guardarLectura(const Resumen& leido) {
    {
        std::lock_guard<std::mutex> cerrojo(mutex_);
        db::Transaction tr(*db_, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
        const auto antes = tablero_resumen::leer(tr, leido.base, leido.periodo);
        Resumen nuevo = leido;
        if (antes) {
            const Resumen previo = deFila(*antes);
            if (!leido.problema.isEmpty()) {
                // A company that cannot be read now keeps its last figures, still unconfirmed.
                nuevo = previo;
                nuevo.problema = leido.problema;
            } else {
                // A fresh read keeps the stored note and keeps the mailed-boleta mark only while
                // the period stays sent and not deposited; e.g. previously mailed, now enviado and
                // not depositado stays true, and once depositado it drops unless the read itself
                // sets it.
                nuevo.aviso = previo.aviso;
                nuevo.hechos.boletaPorCorreo =
                    leido.hechos.boletaPorCorreo ||
                    (previo.hechos.boletaPorCorreo && leido.hechos.enviado && !leido.hechos.depositado);
            }
        }
        tablero_resumen::grabar(tr, aFila(nuevo));
        tr.commit();
    }
    // Emitted after the lock is released and the write committed, so a slot may call back into the
    // Indice without blocking on mutex_.
    emit cambio(leido.base, leido.periodo);
}

void Indice::anotar(const QString& base, const QString& periodo, const std::function<void(Resumen&)>& nota) {
    {
        std::lock_guard<std::mutex> cerrojo(mutex_);
        db::Transaction tr(*db_, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
        const auto antes = tablero_resumen::leer(tr, base, periodo);
        // A company never read gets a blank summary; its leido stays invalid, so the board still
        // counts it unread despite the note.
        Resumen r = antes ? deFila(*antes) : Resumen{};
        r.base = base;
        r.periodo = periodo;
        if (!r.vence.isValid()) r.vence = venceDe(periodo);
        // The note is applied between read and write, inside the lock and the transaction, so two
        // notes on the same row do not overwrite each other.
        nota(r);
        tablero_resumen::grabar(tr, aFila(r));
        tr.commit();
    }
    emit cambio(base, periodo);
}

void Indice::anotarBoletaPorCorreo(const QString& base, const QString& periodo) {
    anotar(base, periodo, [](Resumen& r) { r.hechos.boletaPorCorreo = true; });
}

void Indice::anotarAviso(const QString& base, const QString& periodo, const QString& aviso) {
    // Capturing aviso by reference works because anotar calls the lambda before it returns.
    anotar(base, periodo, [&aviso](Resumen& r) { r.aviso = aviso; });
}

namespace {
struct Instalacion {
    std::mutex mutex;
    QString archivo;  // chosen by usarIndice; empty: beside the installation's database
    QString fallido;  // the file that could not be opened, not tried again
    std::unique_ptr<Indice> indice;
};
// Function-local static: built on the first call and shared by every thread.
Instalacion& instalacion() {
    static Instalacion i;
    return i;
}

QString archivoDeLaInstalacion() {
    const QString local = Settings::current().localDatabase;
    if (local.isEmpty()) return {};
    // tablero.fdb next to the installation's local database; no local database means no index.
    return QFileInfo(local).absoluteDir().filePath(QStringLiteral("tablero.fdb"));
}
}  // namespace

Indice* indice() {
    Instalacion& i = instalacion();
    std::lock_guard<std::mutex> cerrojo(i.mutex);
    if (i.indice) return i.indice.get();
    const QString archivo = i.archivo.isEmpty() ? archivoDeLaInstalacion() : i.archivo;
    // A file that failed once gives nullptr with no new attempt, until usarIndice or cerrarIndice
    // clears fallido.
    if (archivo.isEmpty() || archivo == i.fallido) return nullptr;
    try {
        i.indice = std::make_unique<Indice>(archivo);
    } catch (const db::DbError&) {
        i.fallido = archivo;
        return nullptr;
    }
    // A batch's worker may open it first: it belongs to the program's main thread, which outlives it.
    if (QCoreApplication::instance() && i.indice->thread() != QCoreApplication::instance()->thread())
        i.indice->moveToThread(QCoreApplication::instance()->thread());
    return i.indice.get();
}

bool indiceListo() {
    Instalacion& i = instalacion();
    // Held while another thread opens or creates the index: not ready yet.
    std::unique_lock<std::mutex> cerrojo(i.mutex, std::try_to_lock);
    if (!cerrojo.owns_lock()) return false;
    if (i.indice) return true;
    const QString archivo = i.archivo.isEmpty() ? archivoDeLaInstalacion() : i.archivo;
    // Ready means a file exists at a name not known to fail; it is not opened here.
    return !archivo.isEmpty() && archivo != i.fallido && QFileInfo(archivo).isFile();
}

void usarIndice(const QString& archivo) {
    Instalacion& i = instalacion();
    std::lock_guard<std::mutex> cerrojo(i.mutex);
    // Destroys the open Indice: a pointer from an earlier indice() call must not be used after
    // this.
    i.indice.reset();
    i.fallido.clear();
    i.archivo = archivo;
}

void cerrarIndice() {
    esperarLecturas();
    Instalacion& i = instalacion();
    std::lock_guard<std::mutex> cerrojo(i.mutex);
    i.indice.reset();
    i.fallido.clear();
}

// Opens and reads the company's own database here; an error writing to the index is dropped and
// the board reads it again later.
void actualizar(const empresas::Empresa& empresa, const QString& periodo) {
    Indice* ind = indice();
    if (!ind) return;
    try {
        ind->guardarLectura(leerEmpresa(empresa, periodo));
    } catch (const db::DbError&) {  // NOLINT(bugprone-empty-catch): the board re-reads it later
    }
}

// Reads through the caller's open transaction, so it sees that transaction's own uncommitted
// changes.
void actualizar(const empresas::Empresa& empresa, db::Database& base, db::Transaction& tr, const QString& periodo) {
    Indice* ind = indice();
    if (!ind) return;
    try {
        ind->guardarLectura(leer(base, tr, empresa, periodo));
    } catch (const db::DbError&) {  // NOLINT(bugprone-empty-catch): the board re-reads it later
    }
}

void boletaPorCorreo(const empresas::Empresa& empresa, const QString& periodo) {
    Indice* ind = indice();
    if (!ind) return;
    try {
        // A company not yet in the index is read first, so the mark lands on real figures rather
        // than a blank summary with no leido.
        if (!ind->buscar(empresa.base, periodo)) ind->guardarLectura(leerEmpresa(empresa, periodo));
        ind->anotarBoletaPorCorreo(empresa.base, periodo);
    } catch (const db::DbError&) {  // NOLINT(bugprone-empty-catch): the board re-reads it later
    }
}

void aviso(const empresas::Empresa& empresa, const QString& periodo, const QString& texto) {
    Indice* ind = indice();
    if (!ind) return;
    try {
        if (!ind->buscar(empresa.base, periodo)) ind->guardarLectura(leerEmpresa(empresa, periodo));
        ind->anotarAviso(empresa.base, periodo, texto);
    } catch (const db::DbError&) {  // NOLINT(bugprone-empty-catch): the board re-reads it later
    }
}

}  // namespace tablero
