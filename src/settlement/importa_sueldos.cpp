#include "settlement/importa_sueldos.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "reglas/cuil.h"
#include "data/cp1252.h"
#include "memtable/memtable.h"
#include "settlement/lineas_archivo.h"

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

namespace {

constexpr QByteArrayView kBom("\xEF\xBB\xBF");

// A CSV file read one line at a time: first its shape (the text's encoding, the separator,
// the header and the columns), then its rows. A row is given with its CUIL; its amounts are
// read only when asked for, while it is the last row given.
class LectorCsv {
public:
    LectorCsv(LineasArchivo& lineas, const QString& cuitEmpresa, ArchivoSueldos* a) : lineas_(lineas), a_(*a) {
        leerForma(cuitEmpresa);
    }

    // The shape was read and the file can be used; false also when the reading stopped.
    bool valido() const { return a_.error.isEmpty() && !detenido(); }
    bool detenido() const { return lineas_.cancelado() || !lineas_.error().isEmpty(); }

    bool siguiente(FilaSueldo* fila) {
        int numero = primera_;
        if (cabezaPendiente_) {
            cabezaPendiente_ = false;
            linea_ = std::move(cabeza_);
        } else {
            QByteArrayView l;
            do {
                if (!lineas_.siguiente(&l, &numero)) return false;
                linea_ = texto(l, numero);
            } while (enBlanco(linea_));
        }
        *fila = FilaSueldo();
        fila->linea = numero;
        recorrerCampos(linea_, a_.separador, [&](int i, QStringView celdaCuil) {
            if (i < cCuil_) return true;
            fila->cuilTexto = celdaCuil.toString();
            fila->cuil = soloDigitos(celdaCuil);
            return false;
        });
        return true;
    }

    void importes(FilaSueldo* fila) const {
        recorrerCampos(linea_, a_.separador, [&](int i, QStringView valor) {
            if (i == cSueldo_)
                fila->sueldo = celda(valor);
            else if (i == cServicios_)
                fila->servicios = celda(valor);
            else if (i == cAjustes_)
                fila->ajustes = celda(valor);
            return i < ultima_;
        });
    }

private:
    // A line's text: UTF-8 when the whole file is valid UTF-8, Windows-1252 otherwise; the
    // file's BOM dropped (as decodificarTexto does, a second one too in UTF-8).
    QString texto(QByteArrayView l, int numero) const {
        if (numero == 1 && l.startsWith(kBom)) {
            l = l.sliced(kBom.size());
            if (utf8_ && l.startsWith(kBom)) l = l.sliced(kBom.size());
        }
        if (!utf8_) return cp1252::decodificar(QByteArray::fromRawData(l.data(), l.size()));
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(l);
    }

    void leerForma(const QString& cuitEmpresa) {
        const QString cuit = soloDigitos(cuitEmpresa);
        if (cuit.size() == 11) a_.cuitEmpresa = cuit;

        // The encoding is the whole file's: one pass over its bytes, a line at a time (a line
        // end is never inside a character, so the lines are valid when the file is).
        QByteArrayView l;
        int numero = 0;
        while (lineas_.siguiente(&l, &numero)) {
            if (!l.isValidUtf8()) {
                utf8_ = false;
                break;
            }
        }
        if (detenido()) return;
        lineas_.alPrincipio();

        QString cabeza;
        bool hay = false;
        while (!hay && lineas_.siguiente(&l, &primera_)) {
            cabeza = texto(l, primera_);
            hay = !enBlanco(cabeza);
        }
        if (detenido()) return;
        if (!hay) {
            a_.error = QStringLiteral("El archivo esta vacio.");
            return;
        }

        a_.separador = ';';
        int mejor = contarFuera(cabeza, ';');
        for (QChar sep : {QChar('\t'), QChar(',')}) {
            const int n = contarFuera(cabeza, sep);
            if (n > mejor) {
                mejor = n;
                a_.separador = sep;
            }
        }

        bool algunCuil = false;
        int campos = 0;
        cCuil_ = columnaCuil(cabeza, a_.separador, a_.cuitEmpresa, &algunCuil, &campos);
        a_.encabezado = !algunCuil;
        if (a_.encabezado) {
            cCuil_ = -1;
            recorrerCampos(cabeza, a_.separador, [&](int i, QStringView nombre) {
                if (nombre.isEmpty()) return true;
                const QString n = normalizado(nombre);
                if (cCuil_ < 0 && n.contains(QLatin1String("cuil")))
                    cCuil_ = i;
                else if (n.contains(QLatin1String("cuit")))
                    return true;  // the employer's
                else if (cSueldo_ < 0 &&
                         (n.contains(QLatin1String("sueldo")) || n.contains(QLatin1String("remuneracion")) ||
                          n.contains(QLatin1String("salario")) || n.contains(QLatin1String("importe")) ||
                          n.contains(QLatin1String("bruto"))))
                    cSueldo_ = i;
                else if (cServicios_ < 0 && n.contains(QLatin1String("servicio")))
                    cServicios_ = i;
                else if (cAjustes_ < 0 && n.contains(QLatin1String("ajuste")))
                    cAjustes_ = i;
                return true;
            });
            if (cCuil_ < 0) {
                a_.error = sinColumnaCuil();
                return;
            }
        } else {
            if (cCuil_ < 0) {
                // A line that holds only the company's own CUIT (its heading record) chooses no
                // column: the first line with an employee's CUIL does. The rows start again
                // after the first line.
                while (cCuil_ < 0 && lineas_.siguiente(&l, &numero)) {
                    const QString t = texto(l, numero);
                    if (!enBlanco(t)) cCuil_ = columnaCuil(t, a_.separador, a_.cuitEmpresa, &algunCuil, &campos);
                }
                if (detenido()) return;
                if (cCuil_ < 0) {
                    a_.error = sinColumnaCuil();
                    return;
                }
                lineas_.alPrincipio();
                for (numero = 0; numero < primera_ && lineas_.siguiente(&l, &numero);) {
                }
                if (detenido()) return;
            }
            cSueldo_ = cCuil_ + 1 < campos ? cCuil_ + 1 : -1;
            cServicios_ = cCuil_ + 2 < campos ? cCuil_ + 2 : -1;
            cAjustes_ = cCuil_ + 3 < campos ? cCuil_ + 3 : -1;
        }
        if (cSueldo_ < 0) {
            a_.error = QStringLiteral("El archivo no tiene una columna de sueldos.");
            return;
        }
        a_.conServicios = cServicios_ >= 0;
        a_.conAjustes = cAjustes_ >= 0;
        ultima_ = std::max({cCuil_, cSueldo_, cServicios_, cAjustes_});
        cabezaPendiente_ = !a_.encabezado;
        cabeza_ = std::move(cabeza);
    }

    LineasArchivo& lineas_;
    ArchivoSueldos& a_;
    bool utf8_ = true;
    int cCuil_ = -1, cSueldo_ = -1, cServicios_ = -1, cAjustes_ = -1, ultima_ = -1;
    int primera_ = 0;  // the line of the first row, when it is not a header
    bool cabezaPendiente_ = false;
    QString cabeza_;
    QString linea_;  // the last row given
};

}  // namespace

ArchivoSueldos leerArchivoSueldos(const QByteArray& contenido, const QString& cuitEmpresa) {
    ArchivoSueldos a;
    LineasArchivo lineas(contenido);
    LectorCsv lector(lineas, cuitEmpresa, &a);
    if (!lector.valido()) return a;
    FilaSueldo fila;
    while (lector.siguiente(&fila)) {
        lector.importes(&fila);
        a.filas.push_back(std::move(fila));
    }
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

namespace {

// The plan of a file's rows, given one at a time in the file's order. A row's fate may hang on
// a later one (a CUIL repeated further on), so the rows are decided at the end; only those
// that can still matter are kept until then: the first row of each active employee's CUIL
// (it may be applied), and the first `detalle` rows refused whatever follows. Every other row
// is refused too, and after those: it is only counted. Appearances are counted for the CUILs
// of the employees and of the rows kept.
class Planificador {
public:
    Planificador(const std::vector<LineaDestino>& destinos, const QString& cuitEmpresa, size_t detalle)
        : destinos_(destinos), cuitEmpresa_(cuitEmpresa), detalle_(detalle) {
        porCuil_.reserve(destinos.size());
        for (size_t i = 0; i < destinos.size(); ++i)
            if (destinos[i].cuil.size() == 11) porCuil_.emplace(clave(destinos[i].cuil), int(i));
        apariciones_.reserve(destinos.size() + std::min<size_t>(detalle, 1024));
    }

    // Whether a row of these CUIL digits may be applied: its amounts count only then.
    bool quiereImportes(const QString& cuil) const {
        if (cuil.size() != 11) return false;
        const quint64 k = clave(cuil);
        if (!porCuil_.contains(k)) return false;
        const auto a = apariciones_.find(k);
        return a == apariciones_.end() || a->second.cuantas == 0;
    }

    // A row that lives on until terminar(), as those of an ArchivoSueldos do.
    void anotar(const FilaSueldo& fila) {
        if (guardar(fila)) guardadas_.push_back(&fila);
    }
    // A row that goes away: the plan keeps its own copy when it needs one.
    void anotar(FilaSueldo&& fila) {
        if (!guardar(fila)) return;
        propias_.push_back(std::move(fila));
        guardadas_.push_back(&propias_.back());
    }

    PlanSueldos terminar() {
        PlanSueldos plan;
        std::vector<bool> conSueldo(destinos_.size(), false);
        size_t rechazadas = 0;
        auto rechazar = [&](const FilaSueldo& f, const QString& nombre, const QString& motivo) {
            if (rechazadas++ < detalle_) plan.noAplicadas.push_back({f.linea, f.cuilTexto, nombre, motivo});
        };
        for (const FilaSueldo* fila : guardadas_) {
            const FilaSueldo& f = *fila;
            if (f.cuil.size() != 11) {
                rechazar(f, QString(),
                         f.cuil.isEmpty() ? QStringLiteral("La linea no tiene CUIL.")
                                          : QStringLiteral("El CUIL no tiene 11 digitos."));
                continue;
            }
            const quint64 k = clave(f.cuil);
            const auto destino = porCuil_.find(k);
            const int d = destino != porCuil_.end() ? destino->second : -1;
            // The worksheet's name for an employee it holds; the file's own for anyone else.
            const QString nombre = d >= 0 ? destinos_[size_t(d)].nombre : f.nombre;
            const bool digitoMal = cuil::checkDigit(f.cuil) == cuil::CheckDigit::Wrong;
            const Apariciones& repetido = apariciones_.at(k);
            if (d < 0 && f.cuil == cuitEmpresa_) {
                rechazar(f, nombre, QStringLiteral("Es el CUIT de la empresa, no el CUIL de un empleado."));
            } else if (repetido.cuantas > 1) {
                rechazar(f, nombre, motivoRepetido(repetido, f.linea));
            } else if (d < 0) {
                rechazar(f, nombre,
                         digitoMal
                             ? QStringLiteral("El CUIL no es de un legajo activo y su digito verificador no es valido.")
                             : QStringLiteral("El CUIL no es de un legajo activo."));
            } else if (f.sueldo.vacia()) {
                rechazar(f, nombre, QStringLiteral("Falta el sueldo."));
            } else if (f.sueldo.invalida()) {
                rechazar(f, nombre, QStringLiteral("El sueldo \"%1\" no es un numero.").arg(f.sueldo.texto));
            } else if (f.servicios.invalida()) {
                rechazar(f, nombre, QStringLiteral("Servicios \"%1\" no es un numero.").arg(f.servicios.texto));
            } else if (f.ajustes.invalida()) {
                rechazar(f, nombre, QStringLiteral("Ajustes \"%1\" no es un numero.").arg(f.ajustes.texto));
            } else {
                plan.aplicar.push_back({destinos_[size_t(d)].fila, f.linea, f.cuilTexto, nombre, *f.sueldo.valor,
                                        f.servicios.valor, f.ajustes.valor});
                conSueldo[size_t(d)] = true;
                if (digitoMal)
                    plan.avisos.push_back(
                        {f.linea, f.cuilTexto, nombre, QStringLiteral("El digito verificador del CUIL no es valido.")});
            }
        }
        plan.noAplicadasSinDetalle = filas_ - plan.aplicar.size() - plan.noAplicadas.size();
        for (size_t i = 0; i < destinos_.size(); ++i)
            if (!conSueldo[i])
                plan.sinSueldo.push_back({0, cuil::toShown(destinos_[i].cuil), destinos_[i].nombre, QString()});
        return plan;
    }

private:
    // Counts the row; whether it must be kept until the end.
    bool guardar(const FilaSueldo& fila) {
        ++filas_;
        if (fila.cuil.size() == 11) {
            const quint64 k = clave(fila.cuil);
            if (porCuil_.contains(k)) {
                Apariciones& a = apariciones_[k];
                contar(a, fila.linea);
                if (a.cuantas == 1) return true;
            } else if (const auto a = apariciones_.find(k); a != apariciones_.end()) {
                contar(a->second, fila.linea);
            } else if (seguras_ < detalle_) {
                // Not seen before: every earlier row of this CUIL would have been kept.
                contar(apariciones_[k], fila.linea);
            }
        }
        if (seguras_ >= detalle_) return false;
        ++seguras_;
        return true;
    }

    static void contar(Apariciones& a, int linea) {
        if (a.cuantas == 0)
            a.primera = linea;
        else if (a.cuantas == 1)
            a.segunda = linea;
        ++a.cuantas;
    }

    const std::vector<LineaDestino>& destinos_;
    const QString cuitEmpresa_;
    const size_t detalle_;
    std::unordered_map<quint64, int> porCuil_;
    std::unordered_map<quint64, Apariciones> apariciones_;
    std::vector<const FilaSueldo*> guardadas_;  // in the file's order
    std::deque<FilaSueldo> propias_;            // the copies kept of rows that went away
    size_t seguras_ = 0;                        // rows kept that are refused whatever follows
    size_t filas_ = 0;
};

}  // namespace

PlanSueldos planificarSueldos(const ArchivoSueldos& archivo, const std::vector<LineaDestino>& destinos) {
    Planificador plan(destinos, archivo.cuitEmpresa, std::numeric_limits<size_t>::max());
    for (const FilaSueldo& f : archivo.filas) plan.anotar(f);
    return plan.terminar();
}

PlanSueldos planificarArchivoSueldos(LineasArchivo& lineas, const QString& cuitEmpresa,
                                     const std::vector<LineaDestino>& destinos, ArchivoSueldos* archivo) {
    *archivo = ArchivoSueldos();
    LectorCsv lector(lineas, cuitEmpresa, archivo);
    if (!lector.valido()) return {};
    Planificador plan(destinos, archivo->cuitEmpresa, kLineasEnVista);
    FilaSueldo fila;
    bool alguna = false;
    while (lector.siguiente(&fila)) {
        alguna = true;
        if (plan.quiereImportes(fila.cuil)) lector.importes(&fila);
        plan.anotar(std::move(fila));
    }
    if (lector.detenido()) return {};
    if (!alguna) {
        archivo->error = QStringLiteral("El archivo no tiene ningun sueldo.");
        return {};
    }
    return plan.terminar();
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
    const auto seccion = [&](const QString& titulo, const std::vector<Observacion>& lista, size_t sinDetalle,
                             auto&& texto) {
        const size_t todas = lista.size() + sinDetalle;
        if (todas == 0) return;
        out << QString() << titulo.arg(todas);
        const size_t mostradas = std::min(lista.size(), quedan);
        for (size_t i = 0; i < mostradas; ++i) out << texto(lista[i]);
        quedan -= mostradas;
        if (mostradas < todas) out << masSinMostrar(todas - mostradas);
    };
    const auto linea = [](const Observacion& o) {
        QString s = QStringLiteral("  Linea %1: %2").arg(o.linea).arg(o.cuil);
        if (!o.nombre.isEmpty()) s += QStringLiteral(" ") + o.nombre;
        return s + QStringLiteral(" - ") + o.motivo;
    };
    seccion(QStringLiteral("Se aplican, pero revise (%1):"), plan.avisos, 0, linea);
    seccion(QStringLiteral("No se aplicaran (%1):"), plan.noAplicadas, plan.noAplicadasSinDetalle, linea);
    seccion(QStringLiteral("Legajos activos sin sueldo en el archivo (%1):"), plan.sinSueldo, 0,
            [](const Observacion& o) { return QStringLiteral("  %1 %2").arg(o.cuil, o.nombre); });
    return out.join('\n');
}

}  // namespace settlement
