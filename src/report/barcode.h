#pragma once
#include <QList>
#include <QRectF>
#include <QString>

namespace report {

// The bars of a Code 128 symbol, scaled to fill `box` (quiet zones included, no
// human-readable text: templates print the digits themselves). Throws
// std::runtime_error with zint's message when the data cannot be encoded.
QList<QRectF> code128Bars(const QString& data, const QRectF& box);

}  // namespace report
