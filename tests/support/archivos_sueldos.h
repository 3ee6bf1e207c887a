#pragma once
// Synthetic salary files as payroll systems write them: the LSD TXT and the F.931 (version
// 42), with CUILs whose check digits are valid, for tests and benchmarks.
#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

#include "reglas/cuil.h"

namespace archivos {

// A CUIL with a valid check digit for an eight-digit number: the first of the usual prefixes
// whose ten digits admit one.
inline QString cuilValido(int numero) {
    for (const char* prefijo : {"20", "27", "23", "24"}) {
        const QString diez = QString::fromLatin1(prefijo) + QStringLiteral("%1").arg(numero, 8, 10, QLatin1Char('0'));
        for (int d = 0; d <= 9; ++d)
            if (cuil::checkDigit(diez + QString::number(d)) == cuil::CheckDigit::Valid)
                return diez + QString::number(d);
    }
    throw std::logic_error("no valid CUIL");
}

struct Empleado {
    QString cuil;
    QByteArray nombre;           // Windows-1252
    qint64 centavos = 0;         // the salary
    qint64 noRemunerativos = 0;  // F.931 only
};

// `texto` put at columns `desde`.. (from 1) of a line of `largo` blanks.
inline QByteArray enColumnas(QByteArray linea, int desde, const QByteArray& texto) {
    linea.replace(desde - 1, texto.size(), texto);
    return linea;
}

inline QByteArray ceros(qint64 n, int ancho) { return QByteArray::number(n).rightJustified(ancho, '0'); }

// The LSD records: a header, then 02, 03, 04 and 05 for each employee ("SJ"), or only 04 ("RE").
// `anunciados` is the header's count of 04 records (-1: the true count).
inline QList<QByteArray> lineasLsd(const QString& cuit, const char* periodo, const char* envio,
                                   const QList<Empleado>& empleados, int anunciados = -1) {
    const bool rectificativo = QByteArray(envio) == "RE";
    QList<QByteArray> l;
    l << "01" + cuit.toLatin1() + envio + periodo + "M" + "00001" + "30" +
             ceros(anunciados < 0 ? empleados.size() : anunciados, 6);
    for (const Empleado& e : empleados) {
        const QByteArray c = e.cuil.toLatin1();
        if (!rectificativo) {
            l << enColumnas(QByteArray(115, ' '), 1, "02" + c + "00001");
            l << enColumnas(QByteArray(51, '0'), 1, "03" + c);
        }
        l << enColumnas(enColumnas(QByteArray(370, '0'), 1, "04" + c), 161, ceros(e.centavos, 15));
        if (!rectificativo) l << enColumnas(QByteArray(65, ' '), 1, "05" + c);
    }
    return l;
}

inline QByteArray importeConComa(qint64 centavos) { return ceros(centavos / 100, 9) + "," + ceros(centavos % 100, 2); }

inline QList<QByteArray> lineasF931(const QList<Empleado>& empleados) {
    QList<QByteArray> l;
    for (const Empleado& e : empleados) {
        QByteArray linea(499, '0');
        linea = enColumnas(linea, 1, e.cuil.toLatin1());
        linea = enColumnas(linea, 12, e.nombre.leftJustified(30, ' ', true));
        linea = enColumnas(linea, 70, importeConComa(e.centavos));
        linea = enColumnas(linea, 406, importeConComa(e.noRemunerativos));
        l << linea;
    }
    return l;
}

inline QByteArray unir(const QList<QByteArray>& lineas, const QByteArray& fin = "\r\n") {
    return lineas.join(fin) + fin;
}

}  // namespace archivos
