#include "modal/titulo.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

namespace widgets {

namespace {
// Window-manager icon, minimise/maximise/close buttons and the bar's paddings (openbox, xfwm
// and mutter need between 100 and 130 pixels).
constexpr int kDecoracion = 140;
}  // namespace

int anchoParaTitulo(const QString& titulo) {
    QFont f = QApplication::font();
    f.setBold(true);
    if (f.pointSizeF() > 0 && f.pointSizeF() < 11) f.setPointSizeF(11);
    return QFontMetrics(f).horizontalAdvance(titulo) + kDecoracion;
}

}  // namespace widgets
