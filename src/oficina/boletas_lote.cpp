/*
 * Builds, for each chosen company, the period's deposit slip as a PDF and, for mail, hands it to
 * the mail program, keeping one result per company in the order given. Each company's database is
 * opened for reading through BaseEmpresa, its company row and period amount are read in a
 * transaction that is then rolled back, and the slip is rendered from those values. A company that
 * fails at any step keeps its reason in `problema` and the loop goes on; only companies that reach
 * the end count in `hechas` and are passed to `alTerminar`.
 */
#include "oficina/boletas_lote.h"

#include <QDir>

#include "reglas/boleta.h"
#include "boletas/boleta_reporte.h"
#include "boletas/boleta_correo.h"
#include "boletas/boleta_datos.h"
#include "boletas/boleta_print.h"
#include "reglas/cuil.h"
#include "core/settings.h"
#include "plataforma/archivo_privado.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "oficina/carpeta_empresa.h"
#include "report/report.h"

namespace oficina {

namespace {

// What the slip needs from the company's own database: its company row and the amount of the
// period.
struct DatosBoleta {
    tablas::Empresa empresa;
    db::Money importe;
};

// Gives every failure to build the PDF the same first line, with the cause below it.
QString noGenerada(const QString& causa) { return QStringLiteral("No se pudo generar la boleta en PDF.\n") + causa; }

}  // namespace

ResultadoBoletas boletasSeleccionadas(const std::vector<empresas::Empresa>& lista, const QString& periodo,
                                      EntregaBoleta entrega, const QString& carpeta,
                                      const std::function<bool(int hechas, int total)>& avance,
                                      const std::function<void(const empresas::Empresa&, EntregaBoleta)>& alTerminar) {
    ResultadoBoletas r;
    const QString listado = boleta::periodoListado(periodo);
    // An empty folder falls back to the export folder from the settings, whatever the delivery.
    const QString destino = !carpeta.isEmpty() ? carpeta : Settings::current().effectiveExportFolder();
    // Cleared the first time the mail program is not available, so later companies keep only their
    // PDF without another attempt.
    bool hayCorreo = true;
    for (const empresas::Empresa& e : lista) {
        // Asked before each company with the entries made so far, failures included; returning
        // false stops before this company, which then has no entry.
        if (avance && !avance(int(r.empresas.size()), int(lista.size()))) break;
        // The entry is added first so a failing company still shows, named by the list's name and
        // CUIT until its own row is read.
        BoletaDeEmpresa& b = r.empresas.emplace_back();
        b.cuit = e.cuit;
        b.razonSocial = e.nombre;
        std::optional<DatosBoleta> datos;
        {
            std::unique_ptr<BaseEmpresa> base = BaseEmpresa::abrir(e, BaseEmpresa::Uso::Lectura, &b.problema);
            // abrir has already written the reason into `problema`.
            if (!base) continue;
            try {
                db::Transaction tr(base->base(), db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
                tr.start();
                const std::optional<tablas::Empresa> fila = boleta_datos::leerEmpresa(tr);
                const std::optional<db::Money> importe = boleta_datos::importeDelPeriodo(tr, periodo);
                // The transaction only reads and is rolled back, and the base closes at the end of
                // this block, before any PDF is made.
                tr.rollback();
                if (!fila)
                    b.problema = faltaEmpresaTexto();
                else if (!importe)
                    b.problema = QStringLiteral("El periodo %1 no esta liquidado.").arg(listado);
                else
                    datos = DatosBoleta{*fila, *importe};
            } catch (const db::DbError& err) {
                b.problema = QStringLiteral("No se pudo leer la base de la empresa %1: %2")
                                 .arg(e.base, db::textoParaUsuario(err));
            }
        }
        if (!datos) continue;
        // From here the CUIT and name come from the company's own row, trimmed, instead of the
        // list's.
        b.cuit = datos->empresa.cuit.trimmed();
        b.razonSocial = datos->empresa.nombre.trimmed();
        if (entrega == EntregaBoleta::Correo && datos->empresa.email.trimmed().isEmpty()) {
            b.problema =
                QStringLiteral("La empresa no tiene correo electronico cargado (Datos Cooperativa / Empresa).");
            continue;
        }
        // The slip the slip window prints for this period, bar code included.
        const boleta::Boleta slip =
            boleta::desdeVentana(datos->empresa.nombre, datos->empresa.cuit, listado, datos->importe);
        QString archivo;
        try {
            // The file name is built from the CUIT and period; an invalid CUIT throws and is
            // reported as a PDF that could not be made.
            archivo = QDir(destino).filePath(boleta_correo::nombreArchivo(datos->empresa.cuit, periodo));
        } catch (const cuil::CuitInvalido& err) {
            b.problema = noGenerada(QString::fromStdString(err.what()));
            continue;
        }
        if (!privado::crearCarpeta(destino) ||
            !report::renderPdf(QStringLiteral("boleta.rep"), boleta::reportData(slip), archivo)) {
            b.problema = noGenerada(report::lastError());
            continue;
        }
        b.archivo = archivo;
        b.aviso = slip.aviso;
        if (entrega == EntregaBoleta::Correo) {
            if (!hayCorreo) {
                b.problema = boleta_correo::textoSinCorreo(archivo);
                continue;
            }
            // An answer of Carpeta leaves this slip in the folder as not sent and turns mail off
            // for the rest of the run.
            if (boleta_correo::entregar(archivo, boleta_correo::asunto(listado), datos->empresa.email.trimmed()) ==
                boleta_correo::Entrega::Carpeta) {
                hayCorreo = false;
                b.problema = boleta_correo::textoSinCorreo(archivo);
                continue;
            }
        }
        ++r.hechas;
        if (alTerminar) alTerminar(e, entrega);
    }
    return r;
}

}  // namespace oficina
