#pragma once
#include <QDate>
#include <QString>
#include <compare>
#include <optional>

// The settlement period: a month of a year of this century. It is stored and typed as "mmaa"
// (month, then the last two digits of the year), read from salary files as "aaaamm" and shown
// as "mm/20aa".
namespace reglas {

class Periodo {
public:
    constexpr Periodo() = default;
    constexpr Periodo(int anio, int mes) : anio_(anio), mes_(mes) {}

    // "mmaa": four digits, any month (valido() tells a real one); nothing otherwise.
    static std::optional<Periodo> deMmaa(const QString& mmaa);
    // "aaaamm": six digits, any month; nothing otherwise.
    static std::optional<Periodo> deAaaamm(const QString& aaaamm);
    // The month of a day.
    static Periodo deFecha(const QDate& dia) { return {dia.year(), dia.month()}; }

    int anio() const { return anio_; }  // the full year: "0324" is 2024
    int mes() const { return mes_; }
    // A month from 1 to 12.
    bool valido() const { return mes_ >= 1 && mes_ <= 12; }

    QString mmaa() const;      // "0324"
    QString aaaamm() const;    // "202403"
    QString conBarra() const;  // "03/2024"
    // Year and month as one number that orders periods in time: 202403.
    int numero() const { return anio_ * 100 + mes_; }

    // The month after and before (of a valid period).
    Periodo siguiente() const;
    Periodo anterior() const;

    // In time: the year first, then the month (the text "mmaa" would put 1223 after 0124).
    auto operator<=>(const Periodo&) const = default;

private:
    int anio_ = 0;
    int mes_ = 0;
};

// What the first two characters typed say of the month: both period boxes refuse a month 00
// and one above 12, each with its own message.
enum class MesTipeado { Correcto, Cero, MayorA12, NoEsNumero };
MesTipeado mesTipeado(const QString& texto);

// "mmaa" as the union's log row and the windows write it, "mm/20aa", from any text of the
// period box (its first two and last two characters).
QString periodoConBarra(const QString& mmaa);

}  // namespace reglas
