#include "oficina/lote_envio.h"

#include <QDateTime>
#include <algorithm>
#include <mutex>
#include <thread>

#include "core/empresa_servidor.h"
#include "plataforma/interrupcion.h"
#include "core/modulo_norvalia.h"
#include "data/database.h"
#include "data/transaction.h"
#include "envio/envio_datos.h"
#include "envio/envio.h"
#include "oficina/lote_avisos.h"
#include "oficina/lote_tablero.h"
#include "tablas/empresa.h"
#include "tablas/enviado.h"
#include "tablas/historial_envios.h"

namespace oficina::lote {

namespace {

Paso pasoDe(envio::FinEnvio fin) {
    switch (fin) {
        case envio::FinEnvio::Completo:
            return Paso::Enviada;
        case envio::FinEnvio::AfiliacionRechazada:
            return Paso::Rechazada;
        case envio::FinEnvio::NoSobrescribe:
            return Paso::Omitida;
        case envio::FinEnvio::SinConfirmar:
            return Paso::SinConfirmar;
        case envio::FinEnvio::Cancelado:
            return Paso::SinTocar;
        default:
            return Paso::Error;
    }
}

// The run's record, shared by the threads that send: every change is written at once, so a cut
// finds it as the last company left it.
class Registro {
public:
    Registro(QString archivo, RegistroLote r) : archivo_(std::move(archivo)), r_(std::move(r)) { guardar(); }

    // The number recorded when the run first reached the company, or `ahora` recorded now.
    int numeroAntes(size_t i, int ahora) {
        std::lock_guard<std::mutex> l(m_);
        if (r_.empresas[i].numeroAntes == 0) r_.empresas[i].numeroAntes = ahora;
        return r_.empresas[i].numeroAntes;
    }
    void paso(size_t i, Paso p, const QString& causa = QString()) {
        std::lock_guard<std::mutex> l(m_);
        r_.empresas[i].paso = p;
        r_.empresas[i].causa = causa;
        guardar();
    }
    void terminar() {
        std::lock_guard<std::mutex> l(m_);
        r_.terminado = true;
        guardar();
    }

private:
    void guardar() {
        if (archivo_.isEmpty()) return;
        try {
            lote::guardar(archivo_, r_);
        } catch (const std::exception&) {
            // Without its record a cut run is still safe (each company's own database tells what
            // was sent); only the continuation starts over and finds them sent.
        }
    }

    QString archivo_;
    RegistroLote r_;
    std::mutex m_;
};

// The record for this run: an unfinished one of the same period keeps what it knew of each
// company of the selection.
RegistroLote registroInicial(const std::vector<empresas::Empresa>& seleccion, const OpcionesLote& op) {
    RegistroLote r;
    r.periodo = op.periodo;
    r.inicio = QDateTime::currentDateTime();
    std::optional<RegistroLote> anterior = op.registro.isEmpty() ? std::nullopt : leer(op.registro);
    if (!interrumpido(anterior) || anterior->periodo != op.periodo) anterior.reset();
    if (anterior) r.inicio = anterior->inicio;
    for (const empresas::Empresa& e : seleccion) {
        EmpresaDelLote fila{e.cuit, e.nombre, Paso::Pendiente, 0, QString()};
        if (anterior) {
            const auto it = std::find_if(anterior->empresas.begin(), anterior->empresas.end(),
                                         [&](const EmpresaDelLote& a) { return a.cuit == e.cuit; });
            if (it != anterior->empresas.end()) fila = *it;
        }
        r.empresas.push_back(fila);
    }
    return r;
}

class EnvioDeEmpresa {
public:
    EnvioDeEmpresa(const empresas::Empresa& e, size_t i, db::Database& servidor, Registro& registro,
                   const OpcionesLote& op, const AvisosLote& avisos)
        : e_(e), i_(i), servidor_(servidor), registro_(registro), op_(op), avisos_(avisos) {
        r_.cuit = e.cuit;
        r_.nombre = e.nombre;
    }

    ResultadoEmpresa enviar() {
        try {
            correr();
        } catch (const std::exception& ex) {
            r_.paso = Paso::Error;
            r_.causa = QString::fromLocal8Bit(ex.what());
        }
        return r_;
    }

private:
    void correr() {
        db::Database local;
        op_.configurarEmpresa(local, e_);
        try {
            local.open();
        } catch (const std::exception& ex) {
            r_.paso = Paso::Error;
            r_.causa =
                QStringLiteral("No se pudo abrir la base de la empresa.\n%1").arg(QString::fromLocal8Bit(ex.what()));
            return;
        }
        // A sending of this company cut off in its commit (this run's, or any earlier one) is
        // settled first, so that its history says whether it reached the server.
        const envio::Resolucion previa = envio::resolverInterrumpidos(local, servidor_, op_.envio);
        if (previa.sinVerificar) {
            r_.paso = Paso::SinConfirmar;
            r_.causa = previa.mensajes.join(QStringLiteral("\n\n"));
            return;
        }
        QStringList notas = previa.mensajes;
        // The period as the send window finds it, and how many sendings its history holds.
        envio::EstadoLocalPeriodo estado = envio::EstadoLocalPeriodo::NoLiquidado;
        std::optional<tablas::Enviado> fila;
        int numero = 0;
        {
            db::Transaction tr(local, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
            estado = envio::estadoLocalPeriodo(tr, op_.periodo);
            fila = tablas::enviado::leer(tr, op_.periodo);
            numero = historial_envios::siguienteNumero(tr, op_.periodo);
        }
        const int antes = registro_.numeroAntes(i_, numero);
        if (numero > antes) {
            // This run sent it before it was cut off.
            r_.paso = Paso::Enviada;
            r_.enviadaAntes = true;
            r_.fin = envio::FinEnvio::Completo;
            if (fila && fila->importe) r_.importe = *fila->importe;
            return;
        }
        if (estado == envio::EstadoLocalPeriodo::NoLiquidado) {
            r_.paso = Paso::Omitida;
            r_.causa = QStringLiteral("El periodo no esta liquidado");
            return;
        }
        if (estado == envio::EstadoLocalPeriodo::Enviado && !op_.respuestas.reenviarEnviadas) {
            r_.paso = Paso::Omitida;
            r_.causa = QStringLiteral("El periodo ya esta liquidado y enviado.");
            return;
        }
        registro_.paso(i_, Paso::Enviando);
        try {
            if (!servidor_.isOpen()) servidor_.open();
        } catch (const std::exception& ex) {
            r_.paso = Paso::Error;
            r_.causa = mensajeSinConexionNorvalia(ex);
            return;
        }
        DichoPorEnvio dicho;
        const envio::AvisosEnvio av = avisosDeEmpresa(
            dicho, op_.respuestas,
            [this](int hecho, int total) {
                if (avisos_.avance) avisos_.avance(int(i_), hecho, total);
            },
            avisos_.cancelar);
        const envio::ResultadoEnvio re = envio::enviarPeriodo(local, servidor_, op_.periodo, op_.envio, av);
        r_.fin = re.fin;
        r_.paso = pasoDe(re.fin);
        r_.archivo = re.archivo;
        if (r_.paso == Paso::Enviada) r_.importe = re.importeDeposito();
        if (r_.paso != Paso::Enviada) notas << dicho.mensajes;
        r_.causa = notas.join(QStringLiteral("\n\n"));
    }

    const empresas::Empresa& e_;
    size_t i_;
    db::Database& servidor_;
    Registro& registro_;
    const OpcionesLote& op_;
    const AvisosLote& avisos_;
    ResultadoEmpresa r_;
};

bool cancelado(const AvisosLote& avisos) {
    return (avisos.cancelar && avisos.cancelar->load()) || interrupcion::solicitada();
}

}  // namespace

std::vector<ResultadoEmpresa> enviarSeleccionadas(const std::vector<empresas::Empresa>& seleccion,
                                                  const OpcionesLote& opciones, const AvisosLote& avisos) {
    OpcionesLote op = opciones;
    // The settings are read here, once, not from the sending threads.
    if (!op.configurarEmpresa)
        op.configurarEmpresa = [pedido = empresa_servidor::Plazos::deSettings().pedido](db::Database& base,
                                                                                        const empresas::Empresa& e) {
            empresa_servidor::configurar(base, e, pedido);
        };
    std::vector<ResultadoEmpresa> resultados(seleccion.size());
    for (size_t i = 0; i < seleccion.size(); ++i) {
        resultados[i].cuit = seleccion[i].cuit;
        resultados[i].nombre = seleccion[i].nombre;
        resultados[i].paso = Paso::SinTocar;
        resultados[i].fin = envio::FinEnvio::Cancelado;
    }
    Registro registro(op.registro, registroInicial(seleccion, op));
    // Until its turn ends, the board says the company still waits for this run.
    for (const empresas::Empresa& e : seleccion)
        avisarAlTablero(e, op.periodo, QStringLiteral("Pendiente del envio de las seleccionadas"));

    std::mutex m;
    size_t siguiente = 0;
    bool detenida = false;  // a refusal stopped the run, as answered before it
    // Each thread keeps its connection to the union's server from one company to the next (every
    // company is a transaction of its own on it): opening one costs several round trips, as much
    // as a whole small sending. A sending that fails closes it, and the next company opens it again.
    const auto trabajar = [&] {
        db::Database servidor;
        op.configurarUnion(servidor);
        for (;;) {
            size_t i = 0;
            {
                std::lock_guard<std::mutex> l(m);
                if (siguiente >= seleccion.size() || detenida || cancelado(avisos)) return;
                i = siguiente++;
            }
            if (avisos.empieza) avisos.empieza(int(i));
            ResultadoEmpresa r = EnvioDeEmpresa(seleccion[i], i, servidor, registro, op, avisos).enviar();
            registro.paso(i, r.paso, r.causa);
            alTablero(seleccion[i], op.periodo,
                      r.paso == Paso::Enviada ? QString() : texto(r.paso) + QStringLiteral(": ") + r.causa);
            {
                std::lock_guard<std::mutex> l(m);
                resultados[i] = r;
                if (r.paso == Paso::Rechazada && !op.respuestas.seguirTrasRechazo) detenida = true;
            }
            if (avisos.termina) avisos.termina(int(i), r);
        }
    };
    const int hilos = std::clamp(op.simultaneas, 1, 4);
    std::vector<std::thread> trabajadores;
    for (int k = 1; k < std::min<int>(hilos, int(seleccion.size())); ++k) trabajadores.emplace_back(trabajar);
    trabajar();
    for (std::thread& t : trabajadores) t.join();
    if (!detenida && !cancelado(avisos)) registro.terminar();
    return resultados;
}

QString resumen(const std::vector<ResultadoEmpresa>& resultados) {
    int enviadas = 0, rechazadas = 0, sinConfirmar = 0, otras = 0;
    for (const ResultadoEmpresa& r : resultados) {
        if (r.paso == Paso::Enviada)
            ++enviadas;
        else if (r.paso == Paso::Rechazada)
            ++rechazadas;
        else if (r.paso == Paso::SinConfirmar)
            ++sinConfirmar;
        else
            ++otras;
    }
    return QStringLiteral("Enviadas: %1. Rechazadas: %2. Sin confirmar: %3. Sin enviar: %4.")
        .arg(enviadas)
        .arg(rechazadas)
        .arg(sinConfirmar)
        .arg(otras);
}

}  // namespace oficina::lote
