#include "reglas/periodo.h"

namespace reglas {

namespace {

std::optional<int> digitos(const QString& texto) {
    for (QChar c : texto)
        if (c < '0' || c > '9') return std::nullopt;
    return texto.toInt();
}

QString dos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

std::optional<Periodo> Periodo::deMmaa(const QString& mmaa) {
    if (mmaa.size() != 4) return std::nullopt;
    const std::optional<int> mes = digitos(mmaa.left(2)), aa = digitos(mmaa.mid(2));
    if (!mes || !aa) return std::nullopt;
    return Periodo(2000 + *aa, *mes);
}

std::optional<Periodo> Periodo::deAaaamm(const QString& aaaamm) {
    if (aaaamm.size() != 6) return std::nullopt;
    const std::optional<int> anio = digitos(aaaamm.left(4)), mes = digitos(aaaamm.mid(4));
    if (!anio || !mes) return std::nullopt;
    return Periodo(*anio, *mes);
}

QString Periodo::mmaa() const { return dos(mes_) + dos(anio_ % 100); }

QString Periodo::aaaamm() const { return QStringLiteral("%1").arg(anio_, 4, 10, QLatin1Char('0')) + dos(mes_); }

QString Periodo::conBarra() const { return dos(mes_) + QLatin1Char('/') + QString::number(anio_); }

Periodo Periodo::siguiente() const { return mes_ >= 12 ? Periodo(anio_ + 1, 1) : Periodo(anio_, mes_ + 1); }

Periodo Periodo::anterior() const { return mes_ <= 1 ? Periodo(anio_ - 1, 12) : Periodo(anio_, mes_ - 1); }

MesTipeado mesTipeado(const QString& texto) {
    bool ok = false;
    const int mes = texto.left(2).toInt(&ok, 10);
    if (!ok) return MesTipeado::NoEsNumero;
    if (mes == 0) return MesTipeado::Cero;
    if (mes > 12) return MesTipeado::MayorA12;
    return MesTipeado::Correcto;
}

QString periodoConBarra(const QString& mmaa) { return mmaa.left(2) + QStringLiteral("/20") + mmaa.right(2); }

}  // namespace reglas
