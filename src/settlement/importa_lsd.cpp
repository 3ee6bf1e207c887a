/*
 * Reads an LSD file record by record. The first line must be a valid 01 header carrying the
 * company's CUIT, and it sets the shipment kind, the period and the announced count of 04 records.
 * For every line after it, the type must be known, the length must match that type, and the CUIL
 * must be 11 digits. Only 04 records give salary rows, taken from the gross amount in columns 161
 * to 175. The first failing check ends the read with a message naming the line, and at the end the
 * 04 rows are counted against the header.
 */
#include "settlement/importa_lsd.h"

#include "reglas/cuil.h"
#include "settlement/importa_registros.h"

namespace settlement {

using namespace registros;

// 0 marks a type the book does not have: leerLsd refuses it, and tipoDeArchivo never matches it,
// since the lines it checks have 2 or more characters.
int largoRegistroLsd(QByteArrayView tipo) {
    if (tipo == "01") return 35;
    if (tipo == "02") return 115;
    if (tipo == "03") return 51;
    if (tipo == "04") return 370;
    if (tipo == "05") return 65;
    return 0;
}

namespace {

bool periodoValido(QByteArrayView p) {
    if (!soloDigitos(p)) return false;
    // p holds six digits, AAAAMM; the month is the last two and any year passes. Example: "202413"
    // fails, while "202412" passes.
    const int mes = (p[4] - '0') * 10 + (p[5] - '0');
    return mes >= 1 && mes <= 12;
}

// An empty CUIT stays empty rather than being formatted.
QString cuitVisible(const QString& digitos) { return digitos.isEmpty() ? QString() : cuil::toShown(digitos); }

}  // namespace

ArchivoLeido leerLsd(QByteArrayView contenido, const QString& cuitEmpresa) {
    ArchivoLeido a;
    a.tipo = TipoArchivoSueldos::Lsd;
    a.campo = QStringLiteral("remuneracion bruta");
    QString& error = a.sueldos.error;
    Lineas lineas(contenido);
    QByteArrayView l;
    int n = 0;
    int anunciados = 0;
    while (lineas.siguiente(&l, &n)) {
        // A line shorter than 2 characters takes what it has as its type, and that type is then
        // unknown.
        const QByteArrayView tipo = l.first(std::min<qsizetype>(2, l.size()));
        const int largo = largoRegistroLsd(tipo);
        if (largo == 0) {
            error = QStringLiteral(
                        "La línea %1 es un registro de tipo \"%2\", que el Libro de Sueldos Digital no tiene "
                        "(sus registros son de tipo 01 a 05).")
                        .arg(n)
                        .arg(texto(tipo));
            return a;
        }
        if (l.size() != largo) {
            error = QStringLiteral("La línea %1 es un registro %2 de %3 caracteres; debe tener %4.")
                        .arg(n)
                        .arg(texto(tipo))
                        .arg(l.size())
                        .arg(largo);
            return a;
        }
        // a.envio stays empty until a header passes every check, so it marks that a header was
        // read.
        const bool encabezado = tipo == "01";
        if (!encabezado && a.envio.isEmpty()) {
            error =
                QStringLiteral("El archivo no empieza con el registro 01 (encabezado): la línea %1 es un registro %2.")
                    .arg(n)
                    .arg(texto(tipo));
            return a;
        }
        if (encabezado && !a.envio.isEmpty()) {
            error =
                QStringLiteral("La línea %1 es un segundo registro 01 (encabezado); el archivo lleva uno solo.").arg(n);
            return a;
        }
        if (a.envio == QLatin1String("RE") && tipo != "04") {
            error = QStringLiteral(
                        "La línea %1 es un registro %2, y un archivo rectificativo (RE) solo lleva registros 01 y 04.")
                        .arg(n)
                        .arg(texto(tipo));
            return a;
        }
        const QByteArrayView cuilCampo = campo(l, 3, 13);
        if (!soloDigitos(cuilCampo)) {
            error = QStringLiteral("La línea %1 tiene \"%2\" como %3 (columnas 3 a 13): debe tener 11 dígitos.")
                        .arg(n)
                        .arg(texto(cuilCampo), encabezado ? QStringLiteral("CUIT") : QStringLiteral("CUIL"));
            return a;
        }
        if (encabezado) {
            const QByteArrayView envio = campo(l, 14, 15), periodo = campo(l, 16, 21), cantidad = campo(l, 30, 35);
            if (envio != "SJ" && envio != "RE") {
                error =
                    QStringLiteral("La línea %1 tiene \"%2\" como tipo de envío (columnas 14 y 15): debe ser SJ o RE.")
                        .arg(n)
                        .arg(texto(envio));
                return a;
            }
            if (!periodoValido(periodo)) {
                error = QStringLiteral("La línea %1 tiene \"%2\" como período (columnas 16 a 21): debe ser AAAAMM.")
                            .arg(n)
                            .arg(texto(periodo));
                return a;
            }
            if (!soloDigitos(cantidad)) {
                error = QStringLiteral(
                            "La línea %1 tiene \"%2\" como cantidad de registros 04 (columnas 30 a 35): debe "
                            "tener solo dígitos.")
                            .arg(n)
                            .arg(texto(cantidad));
                return a;
            }
            // The CUIT is stored before the comparison, so a refused file still carries it. As
            // leerSueldos passes it, cuitEmpresa holds digits only.
            a.cuit = texto(cuilCampo);
            if (a.cuit != cuitEmpresa) {
                error = cuitEmpresa.isEmpty()
                            ? QStringLiteral("El archivo es del CUIT %1 y la empresa no tiene CUIT cargado.")
                                  .arg(cuitVisible(a.cuit))
                            : QStringLiteral("El archivo es del CUIT %1 y el de la empresa es %2.")
                                  .arg(cuitVisible(a.cuit), cuitVisible(cuitEmpresa));
                return a;
            }
            // a.envio is set only now, after the CUIT matches, so a file of another company never
            // counts as headed.
            a.envio = texto(envio);
            a.periodo = texto(periodo);
            // Six digits cannot overflow an int: "000003" gives 3.
            anunciados = texto(cantidad).toInt();
            continue;
        }
        // Records 02, 03 and 05 must still pass the type, length and CUIL checks, but they give no
        // row.
        if (tipo != "04") continue;  // its CUIL is all it gives
        const QByteArrayView bruta = campo(l, 161, 175);
        // The gross amount has no decimal comma, unlike the F.931 amounts, and importeSinComa
        // reads it.
        const std::optional<db::Decimal> sueldo = importeSinComa(bruta);
        if (!sueldo) {
            error = QStringLiteral(
                        "La línea %1 tiene \"%2\" como remuneración bruta (columnas 161 a 175): debe tener solo "
                        "dígitos.")
                        .arg(n)
                        .arg(texto(bruta));
            return a;
        }
        FilaSueldo fila;
        fila.linea = n;
        fila.cuilTexto = texto(cuilCampo);
        fila.cuil = fila.cuilTexto;
        fila.sueldo.texto = texto(bruta);
        fila.sueldo.valor = sueldo;
        a.sueldos.filas.push_back(std::move(fila));
    }
    // No header at all, an empty file included, leaves a.envio empty.
    if (a.envio.isEmpty()) {
        error = QStringLiteral("El archivo está vacío.");
        return a;
    }
    const int hay = int(a.sueldos.filas.size());
    // Example: a header announcing 000003 followed by two 04 records is refused here.
    if (hay != anunciados) {
        error = QStringLiteral("El encabezado anuncia %1 registros 04 y el archivo tiene %2.").arg(anunciados).arg(hay);
        return a;
    }
    // A header announcing 0 with no 04 records passes the count check and still ends in this
    // error.
    if (hay == 0) error = QStringLiteral("El archivo no tiene ningún registro 04: no trae sueldos.");
    return a;
}

}  // namespace settlement
