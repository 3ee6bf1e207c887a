/*
 * Encodes text as a Code 128 symbol with zint and returns the symbol's bars as rectangles scaled
 * into a caller's box. zint lays the symbol out in its own units, and each kept rectangle is then
 * mapped linearly onto the box.
 */
#include "report/barcode.h"

#include <stdexcept>
#include <zint.h>

namespace report {

namespace {
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
}  // namespace

QList<QRectF> code128Bars(const QString& data, const QRectF& box) {
    // The deleter frees the zint symbol on every exit, both throws below included.
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) throw std::runtime_error("zint: sin memoria");
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    // Ten modules of white on each side: scanners need the quiet zone.
    symbol->whitespace_width = 10;

    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), utf8.size(), 0);
    if (rc >= ZINT_ERROR || !symbol->vector)
        throw std::runtime_error(std::string("Codigo de barras \"") + utf8.constData() + "\": " + symbol->errtxt);

    const zint_vector* v = symbol->vector;
    // x and y are scaled separately, so the symbol and its quiet zones stretch to the box's exact
    // size: a vector 100 units wide in a 50 mm box gives sx = 0.5.
    const double sx = box.width() / v->width;
    const double sy = box.height() / v->height;
    QList<QRectF> bars;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        if (r->colour != -1 && r->colour != 7) continue;  // only foreground (black) bars
        bars.append(QRectF(box.x() + r->x * sx, box.y() + r->y * sy, r->width * sx, r->height * sy));
    }
    return bars;
}

}  // namespace report
