#include "settlement/importa_sueldos.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/cuil.h"
#include "data/cp1252.h"
#include "memtable/memtable.h"

namespace settlement {

namespace {

// A CUIL's digits are 0 to 9: other scripts' digits are no CUIL's.
bool digito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString soloDigitos(QStringView s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (digito(c)) out += c;
    return out;
}

// A cell that is a CUIL and nothing else: eleven digits, perhaps with dashes, dots or blanks.
bool pareceCuil(QStringView celda) {
    int digitos = 0;
    for (QChar c : celda) {
        if (digito(c)) {
            if (++digitos > 11) return false;
        } else if (c != '-' && c != ' ' && c != '.' && c != '/') {
            return false;
        }
    }
    return digitos == 11;
}

// Calls campo(indice, texto) for each field of one line, in order, until it returns false.
// A field in double quotes may hold the separator, and a doubled quote inside it is one
// quote. A field without quotes is passed as a view of the line: nothing is copied.
template <typename Campo>
void recorrerCampos(QStringView linea, QChar sep, Campo&& campo) {
    const qsizetype n = linea.size();
    int indice = 0;
    qsizetype inicio = 0;
    QString armado;  // the field's text, once a quote makes it differ from the line's
    bool conComillas = false, comillas = false;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || (!comillas && linea[i] == sep)) {
            const QStringView texto = conComillas ? QStringView(armado) : linea.sliced(inicio, i - inicio);
            if (!campo(indice++, texto.trimmed())) return;
            armado.clear();
            conComillas = comillas = false;
            inicio = i + 1;
        } else if (linea[i] == '"') {
            if (!conComillas) {
                armado = linea.sliced(inicio, i - inicio).toString();
                conComillas = true;
            }
            if (comillas && i + 1 < n && linea[i + 1] == '"') {
                armado += '"';
                ++i;
            } else {
                comillas = !comillas;
            }
        } else if (conComillas) {
            armado += linea[i];
        }
    }
}

int contarFuera(QStringView linea, QChar sep) {
    int n = 0;
    bool comillas = false;
    for (QChar c : linea) {
        if (c == '"')
            comillas = !comillas;
        else if (c == sep && !comillas)
            ++n;
    }
    return n;
}

// A header name with only its letters, without accents or case ("C.U.I.L." is "cuil").
QString normalizado(QStringView s) {
    QString out;
    for (QChar c : s.toString().normalized(QString::NormalizationForm_D))
        if (c.isLetter()) out += c.toLower();
    return out;
}

// Thousands groups: one to three digits, then groups of exactly three.
bool gruposDeMil(std::string_view texto, char sep) {
    for (size_t inicio = 0, grupo = 0;; ++grupo) {
        const size_t fin = std::min(texto.find(sep, inicio), texto.size());
        const size_t largo = fin - inicio;
        if (grupo == 0 ? largo == 0 || largo > 3 : largo != 3) return false;
        if (fin == texto.size()) return true;
        inicio = fin + 1;
    }
}

CeldaImporte celda(QStringView texto) {
    CeldaImporte c;
    c.texto = texto.toString();
    if (!c.vacia()) c.valor = leerImporte(c.texto);
    return c;
}

// The lines of a text, without their line ends, each with its number from 1.
class Lineas {
public:
    explicit Lineas(const QString& texto) : texto_(texto) {}
    bool siguiente(QStringView* linea, int* numero) {
        if (pos_ > texto_.size()) return false;
        qsizetype fin = texto_.indexOf(QLatin1Char('\n'), pos_);
        if (fin < 0) fin = texto_.size();
        QStringView l = QStringView(texto_).sliced(pos_, fin - pos_);
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        pos_ = fin + 1;
        *linea = l;
        *numero = ++numero_;
        return true;
    }

private:
    const QString& texto_;
    qsizetype pos_ = 0;
    int numero_ = 0;
};

QString sinColumnaCuil() {
    return QStringLiteral(
        "El archivo no tiene una columna CUIL: la primera linea debe nombrarla "
        "o las lineas deben empezar con el CUIL.");
}

bool enBlanco(QStringView linea) { return linea.trimmed().isEmpty(); }

// The column of the first cell that is a CUIL other than the company's; -1 when none is.
// `algunCuil` tells whether the line holds any CUIL at all, the company's included.
int columnaCuil(QStringView linea, QChar sep, const QString& cuitEmpresa, bool* algunCuil, int* campos) {
    int columna = -1;
    *algunCuil = false;
    recorrerCampos(linea, sep, [&](int i, QStringView texto) {
        *campos = i + 1;
        if (columna < 0 && pareceCuil(texto)) {
            *algunCuil = true;
            if (cuitEmpresa.isEmpty() || soloDigitos(texto) != cuitEmpresa) columna = i;
        }
        return true;
    });
    return columna;
}

}  // namespace

QString decodificarTexto(const QByteArray& bytes) {
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(b);
    if (!utf8.hasError()) return texto;
    return cp1252::decodificar(b);
}

std::optional<db::Decimal> leerImporte(const QString& texto) {
    // Only ASCII can be a number here: the text is taken as bytes, without its blanks and "$".
    std::string t;
    t.reserve(size_t(texto.size()));
    for (QChar c : texto) {
        if (c.isSpace() || c == '$') continue;
        if (c.unicode() > 0x7F) return std::nullopt;
        t += char(c.unicode());
    }
    std::string_view v = t;
    bool negativo = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negativo = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty()) return std::nullopt;
    for (char c : v)
        if ((c < '0' || c > '9') && c != '.' && c != ',') return std::nullopt;

    const size_t punto = v.rfind('.');
    const size_t coma = v.rfind(',');
    std::string_view entero = v, decimales;
    char miles = 0;
    if (punto != std::string_view::npos && coma != std::string_view::npos) {
        const char decimal = punto > coma ? '.' : ',';
        miles = punto > coma ? ',' : '.';
        const size_t d = std::max(punto, coma);
        if (std::count(v.begin(), v.end(), decimal) != 1) return std::nullopt;
        entero = v.substr(0, d);
        decimales = v.substr(d + 1);
    } else if (punto != std::string_view::npos || coma != std::string_view::npos) {
        const char sep = punto != std::string_view::npos ? '.' : ',';
        const size_t primera = v.find(sep);
        const std::string_view antes = v.substr(0, primera), despues = v.substr(primera + 1);
        const bool comoMiles =
            despues.find(sep) != std::string_view::npos || (despues.size() == 3 && gruposDeMil(v, sep) && antes != "0");
        if (comoMiles) {
            miles = sep;
        } else {
            entero = antes;
            decimales = despues;
        }
    }
    std::string numero;
    if (miles && entero.find(miles) != std::string_view::npos) {
        if (!gruposDeMil(entero, miles)) return std::nullopt;
        for (char c : entero)
            if (c != miles) numero += c;
    } else {
        numero = entero;
    }
    if (numero.empty()) numero = "0";
    if (decimales.find_first_of(".,") != std::string_view::npos) return std::nullopt;
    if (numero == "0" && decimales.empty() && v.front() != '0') return std::nullopt;
    numero += '.';
    numero += decimales.empty() ? std::string_view("0") : decimales;
    try {
        const db::Decimal valor = db::Decimal::parse(QString::fromLatin1(numero.data(), qsizetype(numero.size())));
        return negativo ? -valor : valor;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

ArchivoSueldos leerArchivoSueldos(const QByteArray& contenido, const QString& cuitEmpresa) {
    ArchivoSueldos a;
    const QString cuit = soloDigitos(cuitEmpresa);
    if (cuit.size() == 11) a.cuitEmpresa = cuit;
    const QString todo = decodificarTexto(contenido);
    Lineas lineas(todo);
    QStringView cabeza;
    int primera = 0;
    while (lineas.siguiente(&cabeza, &primera) && enBlanco(cabeza)) {
    }
    if (enBlanco(cabeza)) {
        a.error = QStringLiteral("El archivo esta vacio.");
        return a;
    }

    a.separador = ';';
    int mejor = contarFuera(cabeza, ';');
    for (QChar sep : {QChar('\t'), QChar(',')}) {
        const int n = contarFuera(cabeza, sep);
        if (n > mejor) {
            mejor = n;
            a.separador = sep;
        }
    }

    int cCuil = -1, cSueldo = -1, cServicios = -1, cAjustes = -1;
    bool algunCuil = false;
    int campos = 0;
    cCuil = columnaCuil(cabeza, a.separador, a.cuitEmpresa, &algunCuil, &campos);
    a.encabezado = !algunCuil;
    if (a.encabezado) {
        cCuil = -1;
        recorrerCampos(cabeza, a.separador, [&](int i, QStringView nombre) {
            if (nombre.isEmpty()) return true;
            const QString n = normalizado(nombre);
            if (cCuil < 0 && n.contains(QLatin1String("cuil")))
                cCuil = i;
            else if (n.contains(QLatin1String("cuit")))
                return true;  // the employer's
            else if (cSueldo < 0 && (n.contains(QLatin1String("sueldo")) || n.contains(QLatin1String("remuneracion")) ||
                                     n.contains(QLatin1String("salario")) || n.contains(QLatin1String("importe")) ||
                                     n.contains(QLatin1String("bruto"))))
                cSueldo = i;
            else if (cServicios < 0 && n.contains(QLatin1String("servicio")))
                cServicios = i;
            else if (cAjustes < 0 && n.contains(QLatin1String("ajuste")))
                cAjustes = i;
            return true;
        });
        if (cCuil < 0) {
            a.error = sinColumnaCuil();
            return a;
        }
    } else {
        // A line that holds only the company's own CUIT (its heading record) chooses no
        // column: the first line with an employee's CUIL does.
        Lineas siguientes = lineas;
        QStringView l;
        int numero = 0;
        while (cCuil < 0 && siguientes.siguiente(&l, &numero))
            if (!enBlanco(l)) cCuil = columnaCuil(l, a.separador, a.cuitEmpresa, &algunCuil, &campos);
        if (cCuil < 0) {
            a.error = sinColumnaCuil();
            return a;
        }
        cSueldo = cCuil + 1 < campos ? cCuil + 1 : -1;
        cServicios = cCuil + 2 < campos ? cCuil + 2 : -1;
        cAjustes = cCuil + 3 < campos ? cCuil + 3 : -1;
    }
    if (cSueldo < 0) {
        a.error = QStringLiteral("El archivo no tiene una columna de sueldos.");
        return a;
    }
    a.conServicios = cServicios >= 0;
    a.conAjustes = cAjustes >= 0;

    const int ultima = std::max({cCuil, cSueldo, cServicios, cAjustes});
    auto leerFila = [&](QStringView linea, int numero) {
        FilaSueldo fila;
        fila.linea = numero;
        recorrerCampos(linea, a.separador, [&](int i, QStringView texto) {
            if (i == cCuil) {
                fila.cuilTexto = texto.toString();
                fila.cuil = soloDigitos(texto);
            } else if (i == cSueldo) {
                fila.sueldo = celda(texto);
            } else if (i == cServicios) {
                fila.servicios = celda(texto);
            } else if (i == cAjustes) {
                fila.ajustes = celda(texto);
            }
            return i < ultima;
        });
        a.filas.push_back(std::move(fila));
    };
    if (!a.encabezado) leerFila(cabeza, primera);
    QStringView linea;
    int numero = 0;
    while (lineas.siguiente(&linea, &numero))
        if (!enBlanco(linea)) leerFila(linea, numero);
    if (a.filas.empty()) a.error = QStringLiteral("El archivo no tiene ningun sueldo.");
    return a;
}

namespace {

// Where a CUIL appears in the file: its first two lines and how many lines in all.
struct Apariciones {
    int primera = 0;
    int segunda = 0;
    int cuantas = 0;
};

// An eleven-digit CUIL as a number: hashing a number is far cheaper than hashing its text.
quint64 clave(const QString& digitos) {
    quint64 n = 0;
    for (QChar c : digitos) n = n * 10 + quint64(c.unicode() - '0');
    return n;
}

QString motivoRepetido(const Apariciones& a, int linea) {
    const int otra = linea == a.primera ? a.segunda : a.primera;
    const int mas = a.cuantas - 2;
    return mas > 0 ? QStringLiteral("El CUIL se repite en el archivo (linea %1 y %2 mas).").arg(otra).arg(mas)
                   : QStringLiteral("El CUIL se repite en el archivo (linea %1).").arg(otra);
}

}  // namespace

QString importeEnVista(db::Decimal valor) { return memtable::formatFloat(QStringLiteral("###,##0.00"), valor); }

PlanSueldos planificarSueldos(const ArchivoSueldos& archivo, const std::vector<LineaDestino>& destinos) {
    PlanSueldos plan;
    std::unordered_map<quint64, int> porCuil;
    porCuil.reserve(destinos.size());
    for (size_t i = 0; i < destinos.size(); ++i)
        if (destinos[i].cuil.size() == 11) porCuil.emplace(clave(destinos[i].cuil), int(i));
    std::unordered_map<quint64, Apariciones> apariciones;
    apariciones.reserve(archivo.filas.size());
    for (const FilaSueldo& f : archivo.filas) {
        if (f.cuil.size() != 11) continue;  // refused before repetitions count
        Apariciones& a = apariciones[clave(f.cuil)];
        if (a.cuantas == 0)
            a.primera = f.linea;
        else if (a.cuantas == 1)
            a.segunda = f.linea;
        ++a.cuantas;
    }

    std::vector<bool> conSueldo(destinos.size(), false);
    for (const FilaSueldo& f : archivo.filas) {
        if (f.cuil.size() != 11) {
            plan.noAplicadas.push_back({f.linea, f.cuilTexto, QString(),
                                        f.cuil.isEmpty() ? QStringLiteral("La linea no tiene CUIL.")
                                                         : QStringLiteral("El CUIL no tiene 11 digitos.")});
            continue;
        }
        const quint64 k = clave(f.cuil);
        const auto destino = porCuil.find(k);
        const int d = destino != porCuil.end() ? destino->second : -1;
        // The worksheet's name for an employee it holds; the file's own for anyone else.
        const QString nombre = d >= 0 ? destinos[size_t(d)].nombre : f.nombre;
        auto rechazar = [&](const QString& motivo) {
            plan.noAplicadas.push_back({f.linea, f.cuilTexto, nombre, motivo});
        };
        const bool digitoMal = cuil::checkDigit(f.cuil) == cuil::CheckDigit::Wrong;
        const Apariciones& repetido = apariciones.at(k);
        if (d < 0 && f.cuil == archivo.cuitEmpresa) {
            rechazar(QStringLiteral("Es el CUIT de la empresa, no el CUIL de un empleado."));
        } else if (repetido.cuantas > 1) {
            rechazar(motivoRepetido(repetido, f.linea));
        } else if (d < 0) {
            rechazar(digitoMal
                         ? QStringLiteral("El CUIL no es de un legajo activo y su digito verificador no es valido.")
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
                plan.avisos.push_back(
                    {f.linea, f.cuilTexto, nombre, QStringLiteral("El digito verificador del CUIL no es valido.")});
        }
    }
    for (size_t i = 0; i < destinos.size(); ++i)
        if (!conSueldo[i])
            plan.sinSueldo.push_back({0, cuil::toShown(destinos[i].cuil), destinos[i].nombre, QString()});
    return plan;
}

QString resumenPlan(const PlanSueldos& plan) {
    QStringList out;
    const auto masSinMostrar = [](size_t cuantas) { return QStringLiteral("  ... y %1 mas.").arg(cuantas); };
    out << QStringLiteral("Se aplicaran %1 sueldos:").arg(plan.aplicar.size());
    db::Decimal total;
    for (size_t i = 0; i < plan.aplicar.size(); ++i) {
        const SueldoAplicable& a = plan.aplicar[i];
        total += a.sueldo;
        if (i >= kLineasEnVista) continue;
        QString s = QStringLiteral("  Linea %1: %2 %3 - sueldo %4")
                        .arg(a.linea)
                        .arg(a.cuil, a.nombre, importeEnVista(a.sueldo));
        if (a.servicios) s += QStringLiteral(", servicios ") + importeEnVista(*a.servicios);
        if (a.ajustes) s += QStringLiteral(", ajustes ") + importeEnVista(*a.ajustes);
        out << s;
    }
    if (plan.aplicar.size() > kLineasEnVista) out << masSinMostrar(plan.aplicar.size() - kLineasEnVista);
    if (!plan.aplicar.empty()) out << QStringLiteral("  Total de sueldos: %1").arg(importeEnVista(total));

    // The problems share one budget of lines, in the order the sections come.
    size_t quedan = kLineasEnVista;
    const auto seccion = [&](const QString& titulo, const std::vector<Observacion>& lista, auto&& texto) {
        if (lista.empty()) return;
        out << QString() << titulo.arg(lista.size());
        const size_t mostradas = std::min(lista.size(), quedan);
        for (size_t i = 0; i < mostradas; ++i) out << texto(lista[i]);
        quedan -= mostradas;
        if (mostradas < lista.size()) out << masSinMostrar(lista.size() - mostradas);
    };
    const auto linea = [](const Observacion& o) {
        QString s = QStringLiteral("  Linea %1: %2").arg(o.linea).arg(o.cuil);
        if (!o.nombre.isEmpty()) s += QStringLiteral(" ") + o.nombre;
        return s + QStringLiteral(" - ") + o.motivo;
    };
    seccion(QStringLiteral("Se aplican, pero revise (%1):"), plan.avisos, linea);
    seccion(QStringLiteral("No se aplicaran (%1):"), plan.noAplicadas, linea);
    seccion(QStringLiteral("Legajos activos sin sueldo en el archivo (%1):"), plan.sinSueldo,
            [](const Observacion& o) { return QStringLiteral("  %1 %2").arg(o.cuil, o.nombre); });
    return out.join('\n');
}

}  // namespace settlement
