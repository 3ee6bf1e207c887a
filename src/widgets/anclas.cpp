/*
 * Keeps a window laid out by fixed positions usable when it is enlarged. An event filter object
 * owned by the window remembers its starting size and each child's geometry. On every resize it
 * stretches the "crecen" widgets and moves the "bajan" widgets down by how far the window has
 * grown.
 */
#include "widgets/anclas.h"

#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace widgets {

namespace {

class Anclas : public QObject {
public:
    Anclas(QWidget* ventana, const std::vector<QWidget*>& crecen, const std::vector<QWidget*>& bajan)
        : QObject(ventana), ventana_(ventana), base_(ventana->size()) {
        for (QWidget* w : crecen) crecen_.push_back({w, w->geometry()});
        for (QWidget* w : bajan) bajan_.push_back({w, w->geometry()});
        ventana->setMinimumSize(base_);
        ventana->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        ventana->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == ventana_ && event->type() == QEvent::Resize) acomodar();
        // Returns false so that the window still handles its own resize.
        return false;
    }

private:
    struct Lugar {
        // A QPointer, so a child deleted later is skipped rather than touched.
        QPointer<QWidget> w;
        QRect original;
    };

    void acomodar() {
        // Clamped at zero: widgets never shrink or move above their original place.
        const int dw = std::max(0, ventana_->width() - base_.width());
        const int dh = std::max(0, ventana_->height() - base_.height());
        for (const Lugar& l : crecen_)
            if (l.w) l.w->setGeometry(l.original.adjusted(0, 0, dw, dh));
        for (const Lugar& l : bajan_)
            if (l.w) l.w->setGeometry(l.original.translated(0, dh));
    }

    QWidget* ventana_;
    QSize base_;
    std::vector<Lugar> crecen_, bajan_;
};

}  // namespace

void anclar(QWidget* ventana, const std::vector<QWidget*>& crecen, const std::vector<QWidget*>& bajan) {
    new Anclas(ventana, crecen, bajan);
}

}  // namespace widgets
