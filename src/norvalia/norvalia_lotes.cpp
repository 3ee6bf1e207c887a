/*
 * Builds and runs the two EXECUTE BLOCK requests of a sending, plus the plain helpers around them.
 * textoLectura() and LecturaParaEnvio find or register the company and fetch its non-member
 * records, in rows of bounded size. choqueDeCodigo, siguienteCodigo and ReintentosDeCodigo turn a
 * clash on a company code into the code the next leer() starts from. armarPedidos packs employee
 * and line records into db::Paquete parameters, kParametrosPorPedido per Pedido, and the block
 * from textoEscritura() unpacks them on the server. EscrituraPaquetes sends one Pedido per call,
 * with the delete of earlier lines and the log row optional.
 */
#include "norvalia/norvalia_lotes.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "data/dates.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "tablas/empresa.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"
#include "reglas/periodo.h"
#include "reglas/periodo_envio.h"

namespace norvalia {

namespace {

// Block parameters: "<prefix><name>" typed, set from the parameter of the same name.
QString parametro(const QString& nombre, const QString& tipo) {
    // The name fills both places: parametro("x_p", "varchar(4)") gives "x_p" varchar(4) = :x_p, a
    // quoted block variable set from the parameter of the same name.
    return QStringLiteral("\"%1\" %2 = :%1").arg(nombre, tipo);
}

QStringList parametros(const std::vector<db::BlockColumn>& columnas, const QString& prefijo) {
    QStringList out;
    // Each column becomes a parameter named prefix plus name: column "e" with prefix "l_" gives
    // l_e.
    for (const db::BlockColumn& c : columnas) out << parametro(prefijo + c.name, c.type);
    return out;
}

// These names and types must match the l_ and q_ parameters escribir() binds (l_e, l_dest,
// l_actual, l_obs; q_e, q_p, q_f).
const std::vector<db::BlockColumn> kComunesLegajo{
    {"e", "integer"}, {"dest", "integer"}, {"actual", "varchar(40)"}, {"obs", "varchar(100)"}};
const std::vector<db::BlockColumn> kComunesLinea{{"e", "integer"}, {"p", "varchar(4)"}, {"f", "date"}};
// The e_ variables that kFilaEmpresa reads through psqlSentenciaConVariables. The code c is absent
// here because the block declares e_c and computes it itself.
const std::vector<db::BlockColumn> kEmpresa{{"n", "varchar(40)"},  {"d", "varchar(30)"},  {"l", "varchar(3)"},
                                            {"t", "varchar(30)"},  {"em", "varchar(40)"}, {"ct", "varchar(11)"},
                                            {"o", "varchar(100)"}, {"f", "date"}};

// A unique index (a unique or primary key makes one) on the CUIT alone, in use.
const QString kCuitUnico = QStringLiteral(
    "exists(select 1 from rdb$indices i where i.rdb$relation_name = 'empresa' and i.rdb$unique_flag = 1 "
    "and coalesce(i.rdb$index_inactive, 0) = 0 and i.rdb$segment_count = 1 and exists(select 1 from "
    "rdb$index_segments s where s.rdb$index_name = i.rdb$index_name and s.rdb$field_name = 'cuit'))");

// The list goes in rows of up to this many bytes. It is octets: a text would be described to
// the client in the connection's character set, four bytes a character, and cut at 8 KB.
constexpr int kBytesDeLista = 31000;

}  // namespace

// The block's first row carries estado (0 found, 1 registered now, 2 neither), codigo, inspeccion
// and anteriores, with an empty lista. The block suspends that row whatever estado is. Further
// rows come only for a company with inspeccion 1, each carrying comma-ended record numbers. A row
// is suspended as soon as its list passes kBytesDeLista bytes, so it stays under the 32000-byte
// column. A missing company is registered only when x_sinclave is 1 or kCuitUnico finds the index,
// with code max(max(codigo) + 1, x_desde).
QString textoLectura() {
    QStringList entrada{parametro("x_ct", "varchar(11)"), parametro("x_p", "varchar(4)"),
                        parametro("x_sinclave", "integer"), parametro("x_desde", "bigint")};
    entrada += parametros(kEmpresa, "e_");
    return QStringLiteral("execute block (") + entrada.join(QStringLiteral(", ")) +
           QStringLiteral(
               ")\nreturns (\"codigo\" bigint, \"inspeccion\" bigint, \"estado\" integer, \"anteriores\" integer, "
               "\"lista\" varchar(32000) character set octets)\n"
               "as\n"
               "declare \"e_c\" bigint;\n"
               "declare \"x_legajo\" bigint;\n"
               "begin\n"
               "  \"estado\" = 2;\n"
               "  \"anteriores\" = 0;\n"
               "  \"lista\" = '';\n"
               // The company's row stays locked until the sending ends: another sending of
               // the same company stops here, before it decides anything.
               "  for select \"codigo\", \"inspeccion\" from \"empresa\" where \"cuit\" = :\"x_ct\" with lock\n"
               "    into :\"codigo\", :\"inspeccion\" do\n"
               "  begin\n"
               "    \"estado\" = 0;\n"
               "    leave;\n"
               "  end\n"
               "  if (\"estado\" = 2 and (\"x_sinclave\" = 1 or ") +
           kCuitUnico +
           QStringLiteral(
               ")) then\n"
               "  begin\n"
               "    \"inspeccion\" = 0;\n"
               "    \"e_c\" = maxvalue((select coalesce(max(\"codigo\"), 0) + 1 from \"empresa\"), :\"x_desde\");\n"
               // A code held by another registration not yet committed fails the request:
               // the sending rolls back and tries again, passing over the codes it met held.
               "    ") +
           db::psqlSentenciaConVariables(kFilaEmpresa, "e_") +
           QStringLiteral(
               ";\n"
               "    \"codigo\" = \"e_c\";\n"
               "    \"estado\" = 1;\n"
               "  end\n"
               "  if (\"estado\" < 2 and exists(select * from \"liqcoop\" where \"empresa\" = :\"codigo\" "
               "and \"periodo\" = :\"x_p\")) then\n"
               "    \"anteriores\" = 1;\n"
               "  suspend;\n"
               "  if (\"estado\" < 2 and \"inspeccion\" = 1) then\n"
               "  begin\n"
               "    for select \"legajo\" from \"legajos\" where \"empresa\" = :\"codigo\" "
               "and coalesce(\"afiliado\", 0) = 0 into :\"x_legajo\" do\n"
               "    begin\n"
               "      \"lista\" = \"lista\" || \"x_legajo\" || ',';\n"
               "      if (octet_length(\"lista\") > %1) then\n"
               "      begin\n"
               "        suspend;\n"
               "        \"lista\" = '';\n"
               "      end\n"
               "    end\n"
               "    if (\"lista\" <> '') then suspend;\n"
               "  end\n"
               "end")
               .arg(kBytesDeLista);
}

// The block text is set once here; each leer() only binds its parameters again and runs it.
LecturaParaEnvio::LecturaParaEnvio(Transaccion& tr) : st_(std::make_unique<Sentencia>(tr)) {
    st_->setSql(textoLectura());
}

LecturaParaEnvio::~LecturaParaEnvio() = default;

LecturaEnvio LecturaParaEnvio::leer(const tablas::Empresa& empresa, const QString& periodo, bool registrarSinClave,
                                    qint64 desde) {
    Sentencia& lectura = *st_;
    // The lookup uses the trimmed CUIT, while e_ct below stores the CUIT as the Empresa holds it.
    lectura.setString(QStringLiteral("x_ct"), empresa.cuit.trimmed());
    lectura.setString(QStringLiteral("x_p"), periodo);
    lectura.setInteger(QStringLiteral("x_sinclave"), registrarSinClave ? 1 : 0);
    lectura.setInteger(QStringLiteral("x_desde"), desde);
    lectura.setString(QStringLiteral("e_n"), empresa.nombre);
    lectura.setString(QStringLiteral("e_d"), empresa.domicilio);
    lectura.setString(QStringLiteral("e_l"), empresa.localidad);
    lectura.setString(QStringLiteral("e_t"), empresa.telefono);
    lectura.setString(QStringLiteral("e_em"), empresa.email);
    lectura.setString(QStringLiteral("e_ct"), empresa.cuit);
    // A new company gets an empty o column and db::dayZero() in f.
    lectura.setString(QStringLiteral("e_o"), QString());
    lectura.setDate(QStringLiteral("e_f"), db::dayZero());
    // The fields read right after execute() come from the first suspended row, the summary row the
    // block always produces.
    lectura.execute();
    LecturaEnvio r;
    const qint64 estado = lectura.field(QStringLiteral("estado")).asInteger();
    // 0 maps to Encontrada and 1 to Registrada; the block's 2, or any other value, maps to
    // SinRegistrar.
    r.estado = estado == 0 ? EstadoEmpresa::Encontrada
                           : (estado == 1 ? EstadoEmpresa::Registrada : EstadoEmpresa::SinRegistrar);
    r.codigo = lectura.field(QStringLiteral("codigo")).asInteger();
    r.inspeccion = lectura.field(QStringLiteral("inspeccion")).asInteger();
    r.hayLineasDelPeriodo = lectura.field(QStringLiteral("anteriores")).asInteger() == 1;
    // The first next() moves past the summary row. Each later row adds its numbers: "12,40," gives
    // 12 and 40, with the trailing empty piece skipped.
    for (lectura.next(); !lectura.eof(); lectura.next()) {
        const QString lista = lectura.field(QStringLiteral("lista")).asString();
        for (QStringView n : QStringView(lista).split(QLatin1Char(','), Qt::SkipEmptyParts))
            r.noAfiliados.insert(n.toInt());
    }
    lectura.close();
    return r;
}

std::optional<qint64> choqueDeCodigo(const db::DbError& e) {
    // isc_unique_key_violation; Firebird names the column of the clash and its value.
    constexpr long kClaveRepetida = 335544665;
    // Any other error is not a code clash. Nor is a unique violation whose message names no codigo
    // value, such as a clash on the CUIT.
    if (!e.hasCode(kClaveRepetida)) return std::nullopt;
    static const QRegularExpression codigo(QStringLiteral("\\(\"codigo\" = (\\d+)\\)"));
    const QRegularExpressionMatch m = codigo.match(e.message());
    if (!m.hasMatch()) return std::nullopt;
    // The number inside ("codigo" = N) is the code the refused insert met.
    return m.captured(1).toLongLong();
}

qint64 siguienteCodigo(qint64 tomado, int choques, const QString& cuit) {
    // The span doubles with each clash and stops at 64: choques 1 gives 1 (clamped from 0), 2
    // gives 2, 3 gives 4, and 7 or more give 64. With span 1 the offset is always 0, so the first
    // clash tries the next code.
    const qint64 tramo = qint64(1) << std::clamp(choques - 1, 0, 6);
    const qint64 numero = cuit.trimmed().toLongLong();
    // Example: tomado 57, third clash, CUIT 20123456786. The span is 4 and 20123456786 % 4 = 2, so
    // the next start is 57 + 1 + 2 = 60. A CUIT that does not parse gives 0 and hence offset 0,
    // and so does a negative one.
    return tomado + 1 + (numero < 0 ? 0 : numero % tramo);
}

ReintentosDeCodigo::ReintentosDeCodigo(QString cuit, std::chrono::milliseconds plazo)
    : cuit_(std::move(cuit)),
      limite_(std::chrono::steady_clock::now() + (plazo.count() > 0 ? plazo : std::chrono::milliseconds(60000))) {}

bool ReintentosDeCodigo::tras(const db::DbError& e) {
    const std::optional<qint64> tomado = choqueDeCodigo(e);
    if (!tomado) return false;
    // choques_ counts every code clash this object has seen, so the span grows with each one. A
    // false return leaves desde_ as it was.
    desde_ = siguienteCodigo(*tomado, ++choques_, cuit_);
    return true;
}

std::vector<db::BatchValue> valoresLegajo(const LegajoServidor& fila) {
    const tablas::Legajo& l = *fila.legajo;
    // The values are positional and follow columnasLegajo() (l, n, td, nd, nac, ...).
    // textoEscritura() reads each record in that order.
    return {qint64(fila.numero),
            l.nombre.trimmed(),
            l.tipo_dni.trimmed(),
            l.nro_dni.trimmed(),
            l.nacimiento,
            l.localidad.trimmed(),
            l.categoria.value_or(0),
            l.afiliado.value_or(0),
            l.domicilio.trimmed(),
            l.telefono.trimmed(),
            l.fecha_baja,
            l.fecha_inicio,
            l.cuil,
            l.motivo_baja.value_or(0),
            l.mail.trimmed(),
            l.cbu.trimmed(),
            l.celular.trimmed(),
            l.convenio.trimmed(),
            l.edificio.trimmed(),
            l.domicilio_laboral.trimmed(),
            l.mail_laboral.trimmed(),
            l.telefono_laboral.trimmed(),
            l.localidad_laboral.trimmed()};
}

std::vector<db::BatchValue> valoresLinea(const tablas::LineaLiquidacion& q) {
    // The CUIL, then one amount per reglas::kImportes entry, in the order of columnasLinea().
    std::vector<db::BatchValue> valores{q.cuil};
    const reglas::Importes importes = reglas::valores(q.importes);
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i) valores.emplace_back(importes[i]);
    return valores;
}

namespace {
constexpr char kTipoLegajo = 'L';
constexpr char kTipoLinea = 'Q';
}  // namespace

std::vector<Pedido> armarPedidos(std::span<const LegajoServidor> legajos,
                                 std::span<const tablas::LineaLiquidacion> lineas) {
    // The vector starts with one Pedido, so empty input still yields a single empty request.
    std::vector<Pedido> out(1);
    const auto agregar = [&out](const QByteArray& registro) {
        db::Paquete& actual = out.back().paquete;
        // A record needs a new parameter when the packet is still empty, or when adding it would
        // push the last parameter past kBytesPorParametro.
        const bool nuevoParametro =
            actual.vacio() || actual.parametros().back().size() + registro.size() > db::Paquete::kBytesPorParametro;
        // A new Pedido starts only when a new parameter is needed and this one already holds
        // kParametrosPorPedido parameters. Its first indices continue from the previous request:
        // one that began at employee 0 with 10 employees makes the next begin at 10.
        if (nuevoParametro && int(actual.parametros().size()) == kParametrosPorPedido) {
            Pedido& siguiente = out.emplace_back();
            const Pedido& anterior = out[out.size() - 2];
            siguiente.primerLegajo = anterior.primerLegajo + anterior.legajos;
            siguiente.primeraLinea = anterior.primeraLinea + anterior.lineas;
        }
        out.back().paquete.agregarRegistro(registro);
    };
    for (const LegajoServidor& l : legajos) {
        agregar(db::Paquete::registro(kTipoLegajo, valoresLegajo(l)));
        // The count goes up after agregar(), so each record is counted in whichever Pedido took
        // it.
        ++out.back().legajos;
    }
    // Lines come after every employee, so one Pedido may hold the last employees and the first
    // lines.
    for (const tablas::LineaLiquidacion& q : lineas) {
        agregar(db::Paquete::registro(kTipoLinea, valoresLinea(q)));
        ++out.back().lineas;
    }
    return out;
}

// The writing block runs in order. When x_borrar is 1 it first deletes the period's lines through
// the q_ variables. It then walks each x_bK parameter byte by byte, reading a one-byte type tag
// and then a record. A tag of 'L' runs kFilaLegajo with the l_ variables; any other tag runs
// kFilaLinea with the q_ ones. Finally, when x_registrar is 1, it inserts the log row and returns
// current_transaction in t, and otherwise t is 0.
QString textoEscritura() {
    QStringList entrada = parametros(kComunesLegajo, "l_");
    entrada += parametros(kComunesLinea, "q_");
    entrada << parametro("x_borrar", "integer") << parametro("x_registrar", "integer");
    entrada += parametros(columnasRegistro(), "r_");
    QString eleccion;
    for (int k = 0; k < kParametrosPorPedido; ++k) {
        entrada << parametro(QStringLiteral("x_b%1").arg(k), "varchar(32000) character set octets");
        // The CASE this builds, " when 0 then "x_b0" when 1 then "x_b1" ...", picks the parameter
        // numbered x_k on each pass of the outer loop.
        eleccion += QStringLiteral(" when %1 then \"x_b%1\"").arg(k);
    }
    const QString buffer = QStringLiteral("\"x_b\"");
    const QString posicion = QStringLiteral("\"x_i\"");
    const QString largo = QStringLiteral("\"x_n\"");
    return QStringLiteral("execute block (") + entrada.join(QStringLiteral(", ")) +
           QStringLiteral(
               ")\nreturns (\"t\" bigint)\n"
               "as\n"
               "declare \"x_b\" varchar(32000) character set octets;\n"
               "declare \"x_k\" integer = 0;\n"
               "declare \"x_i\" integer;\n"
               "declare \"x_n\" integer;\n"
               "declare \"x_tipo\" varchar(1) character set octets;\n") +
           db::psqlDeclararVariables(columnasLegajo(), "l_") + db::psqlDeclararVariables(columnasLinea(), "q_") +
           QStringLiteral(
               "begin\n"
               "  if (\"x_borrar\" = 1) then\n"
               "    ") +
           db::psqlSentenciaConVariables(kBorrarLineas, "q_") +
           QStringLiteral(
               ";\n"
               "  while (\"x_k\" < %1) do\n"
               "  begin\n"
               "    \"x_b\" = case \"x_k\"%2 end;\n"
               "    \"x_i\" = 1;\n"
               "    while (\"x_i\" <= octet_length(\"x_b\")) do\n"
               "    begin\n"
               "      \"x_tipo\" = substring(\"x_b\" from \"x_i\" for 1);\n"
               "      \"x_i\" = \"x_i\" + 1;\n"
               "      if (\"x_tipo\" = '%3') then\n"
               "      begin\n")
               .arg(kParametrosPorPedido)
               .arg(eleccion)
               .arg(QLatin1Char(kTipoLegajo)) +
           db::psqlLeerRegistro(columnasLegajo(), "l_", buffer, posicion, largo) + QStringLiteral("        ") +
           db::psqlSentenciaConVariables(kFilaLegajo, "l_") +
           QStringLiteral(
               ";\n"
               "      end\n"
               "      else\n"
               "      begin\n") +
           db::psqlLeerRegistro(columnasLinea(), "q_", buffer, posicion, largo) + QStringLiteral("        ") +
           db::psqlSentenciaConVariables(kFilaLinea, "q_") +
           QStringLiteral(
               ";\n"
               "      end\n"
               "    end\n"
               "    \"x_k\" = \"x_k\" + 1;\n"
               "  end\n"
               "  \"t\" = 0;\n"
               "  if (\"x_registrar\" = 1) then\n"
               "  begin\n"
               "    ") +
           db::psqlSentenciaConVariables(kFilaRegistro, "r_") +
           QStringLiteral(
               ";\n"
               "    \"t\" = current_transaction;\n"
               "  end\n"
               "  suspend;\n"
               "end");
}

// The text is set once here; preparar() prepares it, and each escribir() binds every parameter
// again.
EscrituraPaquetes::EscrituraPaquetes(Transaccion& tr) : st_(std::make_unique<Sentencia>(tr)) {
    st_->setSql(textoEscritura());
}

EscrituraPaquetes::~EscrituraPaquetes() = default;

void EscrituraPaquetes::preparar() { st_->prepare(); }

qint64 EscrituraPaquetes::escribir(const Pedido& pedido, const ValoresComunes& comunes, bool borrarAnteriores,
                                   const std::optional<Registro>& registro) {
    Sentencia& st = *st_;
    st.setInteger(QStringLiteral("l_e"), comunes.empresa);
    // Every employee row written here gets dest 0 and an empty obs.
    st.setInteger(QStringLiteral("l_dest"), 0);
    st.setString(QStringLiteral("l_actual"), comunes.actualizacion);
    st.setString(QStringLiteral("l_obs"), QString());
    st.setInteger(QStringLiteral("q_e"), comunes.empresa);
    st.setString(QStringLiteral("q_p"), comunes.periodo);
    st.setDate(QStringLiteral("q_f"), comunes.hoy);
    st.setInteger(QStringLiteral("x_borrar"), borrarAnteriores ? 1 : 0);
    st.setInteger(QStringLiteral("x_registrar"), registro ? 1 : 0);
    // Every r_ parameter must be bound even without a log row. A default Registro supplies the
    // values, and x_registrar 0 keeps the block from inserting them.
    const Registro r = registro.value_or(Registro{});
    st.setString(QStringLiteral("r_c"), r.cuit);
    // Only a real period gets periodoConBarra; without a log row r_p is empty.
    st.setString(QStringLiteral("r_p"), registro ? reglas::periodoConBarra(r.periodo) : QString());
    st.setDateTime(QStringLiteral("r_f"), QDateTime(r.dia, QTime(0, 0)));
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
        st.setMoney(QStringLiteral("r_") + QLatin1String(reglas::kImportes[i].registro), r.sumas[i]);
    const std::vector<QByteArray>& buffers = pedido.paquete.parametros();
    // The parameters beyond the packet's count are bound empty, and octet_length 0 makes the block
    // skip them.
    for (int k = 0; k < kParametrosPorPedido; ++k)
        st.setString(QStringLiteral("x_b%1").arg(k),
                     size_t(k) < buffers.size() ? QString::fromUtf8(buffers[size_t(k)]) : QString());
    st.execute();
    // t is the transaction number when the log row was written and 0 otherwise. buscarEnvio later
    // compares it with the log row's rdb$record_version.
    const qint64 t = st.field(QStringLiteral("t")).asInteger();
    st.close();
    return t;
}

}  // namespace norvalia
