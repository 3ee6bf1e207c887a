#include "widgets/busqueda.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace widgets {

namespace {

// F2, or Alt+Down (the key that opens a combo box's list), with no other modifier; the
// keypad's arrow counts as the arrow.
bool esTeclaDeBusqueda(const QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_F2) return mods == Qt::NoModifier;
    if (e->key() == Qt::Key_Down) return mods == Qt::AltModifier;
    return false;
}

class PedidoDeBusqueda : public QObject {
public:
    PedidoDeBusqueda(QWidget* campo, std::function<void()> abrir) : QObject(campo), abrir_(std::move(abrir)) {}

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::ShortcutOverride:
                // The field keeps its keys: no shortcut of the window takes them first.
                if (esTeclaDeBusqueda(static_cast<QKeyEvent*>(e))) {
                    e->accept();
                    return true;
                }
                return false;
            case QEvent::KeyPress:
                if (!esTeclaDeBusqueda(static_cast<QKeyEvent*>(e))) return false;
                abrir_();
                return true;
            case QEvent::MouseButtonDblClick:
                abrir_();
                return true;
            default:
                return false;
        }
    }

private:
    std::function<void()> abrir_;
};

}  // namespace

QString textoDeBusqueda() { return QStringLiteral("Doble clic, F2 o Alt+Abajo: buscar"); }

void alPedirBusqueda(QWidget* campo, std::function<void()> abrir) {
    campo->installEventFilter(new PedidoDeBusqueda(campo, std::move(abrir)));
    campo->setAccessibleDescription(textoDeBusqueda());
    campo->setToolTip(textoDeBusqueda());
}

}  // namespace widgets
