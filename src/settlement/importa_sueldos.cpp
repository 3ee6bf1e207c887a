#include "settlement/importa_sueldos.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include "core/cuil.h"

namespace settlement {

namespace {

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F); 0 where it has no character.
constexpr char16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString soloDigitos(const QString& s) {
    QString out;
    for (QChar c : s)
        if (c.isDigit()) out += c;
    return out;
}

// A cell that is a CUIL and nothing else: eleven digits, perhaps with dashes, dots or blanks.
bool pareceCuil(const QString& celda) {
    int digitos = 0;
    for (QChar c : celda) {
        if (c.isDigit()) ++digitos;
        else if (c != '-' && c != ' ' && c != '.' && c != '/') return false;
    }
    return digitos == 11;
}

// Splits one line at the separator; a field in double quotes may hold the separator, and
// a doubled quote inside it is one quote.
QStringList campos(const QString& linea, QChar sep) {
    QStringList out;
    QString actual;
    bool comillas = false;
    for (qsizetype i = 0; i < linea.size(); ++i) {
        const QChar c = linea[i];
        if (comillas) {
            if (c == '"' && i + 1 < linea.size() && linea[i + 1] == '"') {
                actual += '"';
                ++i;
            } else if (c == '"') {
                comillas = false;
            } else {
                actual += c;
            }
        } else if (c == '"') {
            comillas = true;
        } else if (c == sep) {
            out << actual.trimmed();
            actual.clear();
        } else {
            actual += c;
        }
    }
    out << actual.trimmed();
    return out;
}

int contarFuera(const QString& linea, QChar sep) {
    int n = 0;
    bool comillas = false;
    for (QChar c : linea) {
        if (c == '"') comillas = !comillas;
        else if (c == sep && !comillas) ++n;
    }
    return n;
}

// A header name with only its letters, without accents or case ("C.U.I.L." is "cuil").
QString normalizado(const QString& s) {
    QString out;
    for (QChar c : s.normalized(QString::NormalizationForm_D))
        if (c.isLetter()) out += c.toLower();
    return out;
}

// Thousands groups: one to three digits, then groups of exactly three.
bool gruposDeMil(const QStringList& grupos) {
    if (grupos.isEmpty() || grupos[0].isEmpty() || grupos[0].size() > 3) return false;
    for (qsizetype i = 1; i < grupos.size(); ++i)
        if (grupos[i].size() != 3) return false;
    return true;
}

CeldaImporte celda(const QStringList& f, int columna) {
    CeldaImporte c;
    if (columna >= 0 && columna < f.size()) c.texto = f[columna];
    if (!c.vacia()) c.valor = leerImporte(c.texto);
    return c;
}

}  // namespace

QString decodificarTexto(const QByteArray& bytes) {
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(b);
    if (!utf8.hasError()) return texto;
    QString out;
    out.reserve(b.size());
    for (char ch : b) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (u >= 0x80 && u < 0xA0 && kCp1252[u - 0x80] != 0) out += QChar(kCp1252[u - 0x80]);
        else out += QChar(u);
    }
    return out;
}

std::optional<double> leerImporte(const QString& texto) {
    QString t;
    for (QChar c : texto)
        if (!c.isSpace() && c != '$') t += c;
    bool negativo = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        negativo = t.startsWith('-');
        t.remove(0, 1);
    }
    if (t.isEmpty()) return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit() && c != '.' && c != ',') return std::nullopt;

    const qsizetype punto = t.lastIndexOf('.');
    const qsizetype coma = t.lastIndexOf(',');
    QString entero = t, decimales;
    QChar miles;
    if (punto >= 0 && coma >= 0) {
        const QChar decimal = punto > coma ? QChar('.') : QChar(',');
        miles = punto > coma ? QChar(',') : QChar('.');
        const qsizetype d = std::max(punto, coma);
        if (t.count(decimal) != 1) return std::nullopt;
        entero = t.left(d);
        decimales = t.mid(d + 1);
    } else if (punto >= 0 || coma >= 0) {
        const QChar sep = punto >= 0 ? QChar('.') : QChar(',');
        const QStringList partes = t.split(sep);
        const bool comoMiles = partes.size() > 2 || (partes[1].size() == 3 && gruposDeMil(partes) && partes[0] != "0");
        if (comoMiles) {
            miles = sep;
        } else {
            entero = partes[0];
            decimales = partes[1];
        }
    }
    if (!miles.isNull()) {
        const QStringList grupos = entero.split(miles);
        if (grupos.size() > 1 && !gruposDeMil(grupos)) return std::nullopt;
        entero = grupos.join(QString());
    }
    if (entero.isEmpty()) entero = QStringLiteral("0");
    if (decimales.contains('.') || decimales.contains(',')) return std::nullopt;
    if (entero == "0" && decimales.isEmpty() && t.front() != '0') return std::nullopt;
    bool ok = false;
    const double v = (entero + '.' + (decimales.isEmpty() ? QStringLiteral("0") : decimales)).toDouble(&ok);
    if (!ok) return std::nullopt;
    return negativo ? -v : v;
}

ArchivoSueldos leerArchivoSueldos(const QByteArray& contenido) {
    ArchivoSueldos a;
    const QString texto = decodificarTexto(contenido);
    QStringList lineas = texto.split('\n');
    for (QString& l : lineas)
        if (l.endsWith('\r')) l.chop(1);
    qsizetype primera = 0;
    while (primera < lineas.size() && lineas[primera].trimmed().isEmpty()) ++primera;
    if (primera == lineas.size()) {
        a.error = QStringLiteral("El archivo esta vacio.");
        return a;
    }

    const QString& cabeza = lineas[primera];
    a.separador = ';';
    int mejor = contarFuera(cabeza, ';');
    for (QChar sep : {QChar('\t'), QChar(',')}) {
        const int n = contarFuera(cabeza, sep);
        if (n > mejor) {
            mejor = n;
            a.separador = sep;
        }
    }

    const QStringList primeros = campos(cabeza, a.separador);
    int cCuil = -1, cSueldo = -1, cServicios = -1, cAjustes = -1;
    for (int i = 0; i < primeros.size() && cCuil < 0; ++i)
        if (pareceCuil(primeros[i])) cCuil = i;
    a.encabezado = cCuil < 0;
    if (a.encabezado) {
        for (int i = 0; i < primeros.size(); ++i) {
            const QString n = normalizado(primeros[i]);
            if (cCuil < 0 && (n.contains("cuil") || n.contains("cuit"))) cCuil = i;
            else if (cSueldo < 0 && (n.contains("sueldo") || n.contains("remuneracion") || n.contains("salario") ||
                                     n.contains("importe") || n.contains("bruto")))
                cSueldo = i;
            else if (cServicios < 0 && n.contains("servicio")) cServicios = i;
            else if (cAjustes < 0 && n.contains("ajuste")) cAjustes = i;
        }
        if (cCuil < 0) {
            a.error = QStringLiteral("El archivo no tiene una columna CUIL: la primera linea debe nombrarla "
                                     "o las lineas deben empezar con el CUIL.");
            return a;
        }
    } else {
        cSueldo = cCuil + 1 < primeros.size() ? cCuil + 1 : -1;
        cServicios = cCuil + 2 < primeros.size() ? cCuil + 2 : -1;
        cAjustes = cCuil + 3 < primeros.size() ? cCuil + 3 : -1;
    }
    if (cSueldo < 0) {
        a.error = QStringLiteral("El archivo no tiene una columna de sueldos.");
        return a;
    }
    a.conServicios = cServicios >= 0;
    a.conAjustes = cAjustes >= 0;

    for (qsizetype i = a.encabezado ? primera + 1 : primera; i < lineas.size(); ++i) {
        if (lineas[i].trimmed().isEmpty()) continue;
        const QStringList f = campos(lineas[i], a.separador);
        FilaSueldo fila;
        fila.linea = int(i + 1);
        fila.cuilTexto = cCuil < f.size() ? f[cCuil] : QString();
        fila.cuil = soloDigitos(fila.cuilTexto);
        fila.sueldo = celda(f, cSueldo);
        fila.servicios = celda(f, cServicios);
        fila.ajustes = celda(f, cAjustes);
        a.filas.push_back(std::move(fila));
    }
    if (a.filas.empty()) a.error = QStringLiteral("El archivo no tiene ningun sueldo.");
    return a;
}

ArchivoSueldos leerArchivoSueldos(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        ArchivoSueldos a;
        a.error = QStringLiteral("No se pudo leer el archivo %1: %2").arg(ruta, f.errorString());
        return a;
    }
    return leerArchivoSueldos(f.readAll());
}

PlanSueldos planificarSueldos(const ArchivoSueldos& archivo, const std::vector<LineaDestino>& destinos) {
    PlanSueldos plan;
    QHash<QString, int> porCuil;
    porCuil.reserve(qsizetype(destinos.size()));
    for (size_t i = 0; i < destinos.size(); ++i) porCuil.insert(destinos[i].cuil, int(i));
    QHash<QString, QList<int>> apariciones;
    for (const FilaSueldo& f : archivo.filas)
        if (!f.cuil.isEmpty()) apariciones[f.cuil] << f.linea;

    std::vector<bool> conSueldo(destinos.size(), false);
    for (const FilaSueldo& f : archivo.filas) {
        const int d = porCuil.value(f.cuil, -1);
        const QString nombre = d >= 0 ? destinos[size_t(d)].nombre : QString();
        auto rechazar = [&](const QString& motivo) { plan.noAplicadas.push_back({f.linea, f.cuilTexto, nombre, motivo}); };
        const bool digitoMal = cuil::checkDigit(f.cuil) == cuil::CheckDigit::Wrong;
        if (f.cuil.size() != 11) {
            rechazar(f.cuil.isEmpty() ? QStringLiteral("La linea no tiene CUIL.") : QStringLiteral("El CUIL no tiene 11 digitos."));
        } else if (apariciones.value(f.cuil).size() > 1) {
            QStringList otras;
            for (int l : apariciones.value(f.cuil))
                if (l != f.linea) otras << QString::number(l);
            rechazar(QStringLiteral("El CUIL se repite en el archivo (%1 %2).")
                         .arg(otras.size() == 1 ? QStringLiteral("linea") : QStringLiteral("lineas"), otras.join(", ")));
        } else if (d < 0) {
            rechazar(digitoMal ? QStringLiteral("El CUIL no es de un legajo activo y su digito verificador no es valido.")
                               : QStringLiteral("El CUIL no es de un legajo activo."));
        } else if (f.sueldo.vacia()) {
            rechazar(QStringLiteral("Falta el sueldo."));
        } else if (f.sueldo.invalida()) {
            rechazar(QStringLiteral("El sueldo \"%1\" no es un numero.").arg(f.sueldo.texto));
        } else if (f.servicios.invalida()) {
            rechazar(QStringLiteral("Servicios \"%1\" no es un numero.").arg(f.servicios.texto));
        } else if (f.ajustes.invalida()) {
            rechazar(QStringLiteral("Ajustes \"%1\" no es un numero.").arg(f.ajustes.texto));
        } else {
            plan.aplicar.push_back({destinos[size_t(d)].fila, f.linea, f.cuilTexto, nombre, *f.sueldo.valor,
                                    f.servicios.valor, f.ajustes.valor});
            conSueldo[size_t(d)] = true;
            if (digitoMal)
                plan.avisos.push_back({f.linea, f.cuilTexto, nombre, QStringLiteral("El digito verificador del CUIL no es valido.")});
        }
    }
    for (size_t i = 0; i < destinos.size(); ++i)
        if (!conSueldo[i]) plan.sinSueldo.push_back({0, cuil::toShown(destinos[i].cuil), destinos[i].nombre, QString()});
    return plan;
}

QString resumenPlan(const PlanSueldos& plan) {
    QStringList out;
    out << QStringLiteral("Se aplicaran %1 sueldos:").arg(plan.aplicar.size());
    for (const SueldoAplicable& a : plan.aplicar) {
        QString s = QStringLiteral("  Linea %1: %2 %3 - sueldo %4").arg(a.linea).arg(a.cuil, a.nombre, QString::number(a.sueldo, 'f', 2));
        if (a.servicios) s += QStringLiteral(", servicios ") + QString::number(*a.servicios, 'f', 2);
        if (a.ajustes) s += QStringLiteral(", ajustes ") + QString::number(*a.ajustes, 'f', 2);
        out << s;
    }
    auto linea = [](const Observacion& o) {
        QString s = QStringLiteral("  Linea %1: %2").arg(o.linea).arg(o.cuil);
        if (!o.nombre.isEmpty()) s += QStringLiteral(" ") + o.nombre;
        return s + QStringLiteral(" - ") + o.motivo;
    };
    if (!plan.avisos.empty()) {
        out << QString() << QStringLiteral("Se aplican, pero revise (%1):").arg(plan.avisos.size());
        for (const Observacion& o : plan.avisos) out << linea(o);
    }
    if (!plan.noAplicadas.empty()) {
        out << QString() << QStringLiteral("No se aplicaran (%1):").arg(plan.noAplicadas.size());
        for (const Observacion& o : plan.noAplicadas) out << linea(o);
    }
    if (!plan.sinSueldo.empty()) {
        out << QString() << QStringLiteral("Legajos activos sin sueldo en el archivo (%1):").arg(plan.sinSueldo.size());
        for (const Observacion& o : plan.sinSueldo) out << QStringLiteral("  %1 %2").arg(o.cuil, o.nombre);
    }
    return out.join('\n');
}

}  // namespace settlement
