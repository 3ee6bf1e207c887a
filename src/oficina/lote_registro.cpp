/*
 * Reads and writes the record of a batch run as compact JSON, with each company's step saved under
 * a fixed word from kClaves. The run writes the record after every change and reads it back to
 * decide whether to continue an unfinished run. A record with an empty period or an unknown step
 * word counts as absent. Helpers list the companies not yet sent, tell whether a record was cut
 * off, and give each step's on-screen word.
 */
#include "oficina/lote_registro.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

#include "plataforma/archivo_privado.h"

namespace oficina::lote {

namespace {

// The file's words for each step: they stay the same whatever the screen says.
constexpr std::array<std::pair<Paso, const char*>, 8> kClaves{{{Paso::Pendiente, "pendiente"},
                                                               {Paso::Enviando, "enviando"},
                                                               {Paso::Enviada, "enviada"},
                                                               {Paso::Rechazada, "rechazada"},
                                                               {Paso::SinConfirmar, "sin_confirmar"},
                                                               {Paso::Omitida, "omitida"},
                                                               {Paso::SinTocar, "sin_tocar"},
                                                               {Paso::Error, "error"}}};

// The table covers all eight steps, so the "pendiente" fallback only applies to a value outside
// the enum.
QString claveDe(Paso p) {
    for (const auto& [paso, clave] : kClaves)
        if (paso == p) return QString::fromLatin1(clave);
    return QStringLiteral("pendiente");
}

// An unknown word returns nothing rather than a default, so leer can reject the whole file.
std::optional<Paso> pasoDe(const QString& clave) {
    for (const auto& [paso, texto] : kClaves)
        if (clave == QLatin1String(texto)) return paso;
    return std::nullopt;
}

}  // namespace

// Returns nothing when the file can't be opened, isn't a JSON object, holds an unknown step, or
// has an empty period. A missing numeroAntes reads as 0, which Registro treats as not yet
// recorded.
std::optional<RegistroLote> leer(const QString& archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    RegistroLote r;
    r.periodo = o.value(QStringLiteral("periodo")).toString();
    // A missing or malformed date gives an invalid QDateTime rather than a failure.
    r.inicio = QDateTime::fromString(o.value(QStringLiteral("inicio")).toString(), Qt::ISODate);
    r.terminado = o.value(QStringLiteral("terminado")).toBool();
    for (const auto& v : o.value(QStringLiteral("empresas")).toArray()) {
        const QJsonObject e = v.toObject();
        const std::optional<Paso> paso = pasoDe(e.value(QStringLiteral("paso")).toString());
        // One bad company discards the whole record, so the caller starts a fresh one.
        if (!paso) return std::nullopt;
        r.empresas.push_back({e.value(QStringLiteral("cuit")).toString(), e.value(QStringLiteral("nombre")).toString(),
                              *paso, e.value(QStringLiteral("numeroAntes")).toInt(),
                              e.value(QStringLiteral("causa")).toString()});
    }
    if (r.periodo.isEmpty()) return std::nullopt;
    return r;
}

void guardar(const QString& archivo, const RegistroLote& registro) {
    QJsonArray empresas;
    for (const EmpresaDelLote& e : registro.empresas)
        empresas.append(QJsonObject{{"cuit", e.cuit},
                                    {"nombre", e.nombre},
                                    {"paso", claveDe(e.paso)},
                                    {"numeroAntes", e.numeroAntes},
                                    {"causa", e.causa}});
    const QJsonObject o{{"periodo", registro.periodo},
                        {"inicio", registro.inicio.toString(Qt::ISODate)},
                        {"terminado", registro.terminado},
                        {"empresas", empresas}};
    privado::escribirArchivo(archivo, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The record sits next to the settings file: "/x/config.ini" gives "/x/envio_seleccionadas.json".
QString archivoDe(const QString& archivoIni) {
    return QFileInfo(archivoIni).absoluteDir().filePath(QStringLiteral("envio_seleccionadas.json"));
}

// Every step except Enviada counts as pending, including Omitida, Error and SinConfirmar.
std::vector<QString> pendientes(const RegistroLote& registro) {
    std::vector<QString> out;
    for (const EmpresaDelLote& e : registro.empresas)
        if (e.paso != Paso::Enviada) out.push_back(e.cuit);
    return out;
}

// True only for a record that exists and never reached terminado.
bool interrumpido(const std::optional<RegistroLote>& registro) { return registro && !registro->terminado; }

// These screen words differ from the file keys; for example, Enviada shows "enviado" but is saved
// as "enviada".
QString texto(Paso paso) {
    switch (paso) {
        case Paso::Pendiente:
            return QStringLiteral("pendiente");
        case Paso::Enviando:
            return QStringLiteral("enviando");
        case Paso::Enviada:
            return QStringLiteral("enviado");
        case Paso::Rechazada:
            return QStringLiteral("rechazado");
        case Paso::SinConfirmar:
            return QStringLiteral("sin confirmar");
        case Paso::Omitida:
            return QStringLiteral("omitido");
        case Paso::SinTocar:
            return QStringLiteral("sin enviar");
        case Paso::Error:
            return QStringLiteral("con error");
    }
    return QString();
}

}  // namespace oficina::lote
