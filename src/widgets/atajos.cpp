#include "widgets/atajos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QShortcutEvent>
#include <QWidget>

namespace widgets {

namespace {

QString agregar(const QString& antes, const QString& teclas) {
    return antes.isEmpty() ? teclas : QStringLiteral("%1 (%2)").arg(antes, teclas);
}

// A real click's press moves the focus first, as QApplication does for a press from the
// window system (and only for those): the nearest widget from the button up whose policy
// takes the focus on a click gets it, unless on the way up a widget that already has it
// is met, or the window ends.
void darFocoComoUnClic(QWidget* boton) {
    for (QWidget* w = boton; w; w = w->parentWidget()) {
        QWidget* f = w;
        while (f->focusProxy()) f = f->focusProxy();
        const bool toma = (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus &&
                          (f == w || (f->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus);
        if (w->isEnabled() && toma) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow() || f->hasFocus()) return;
    }
}

// The focus as a click gives it, then press and release at the button's centre. A dialog
// that a rule of the field left shows runs inside the first step, as with the mouse; the
// button may go away meanwhile (a handler that closes its window).
void pulsar(QAbstractButton* boton) {
    QPointer<QAbstractButton> b(boton);
    darFocoComoUnClic(b);
    if (!b) return;
    const QPointF local = QRectF(b->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, local, b->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    if (!b) return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, b->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(b, &release);
}

// The position of `letra` in `texto` to underline: the first one that starts a word, else the
// first one anywhere; -1 when the caption lacks it.
qsizetype posicionDeLetra(const QString& texto, QChar letra) {
    qsizetype primera = -1;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i].toUpper() != letra.toUpper()) continue;
        if (i == 0 || texto[i - 1].isSpace()) return i;
        if (primera < 0) primera = i;
    }
    return primera;
}

void subrayarLetra(QAbstractButton* boton, const QKeySequence& teclas) {
    if (teclas.isEmpty() || boton->text().contains(QLatin1Char('&'))) return;
    const QKeyCombination k = teclas[0];
    if (k.keyboardModifiers() != Qt::AltModifier || k.key() < Qt::Key_A || k.key() > Qt::Key_Z) return;
    const qsizetype i = posicionDeLetra(boton->text(), QChar(char(k.key())));
    if (i < 0) return;
    QString texto = boton->text();
    boton->setText(texto.insert(i, QLatin1Char('&')));
    boton->setShortcut(QKeySequence());
}

// The shortcut of the window holding the focus that answers `teclas`, or null.
QShortcut* atajoDeLaVentana(const QKeySequence& teclas) {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        for (QShortcut* s : w->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
            if (s->isEnabled() && s->key() == teclas) return s;
        if (w->isWindow()) break;
    }
    return nullptr;
}

class BarraQueCede : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Shortcut) return false;
        auto* se = static_cast<QShortcutEvent*>(e);
        if (!se->isAmbiguous()) return false;
        QShortcut* s = atajoDeLaVentana(se->key());
        if (!s) return false;
        emit s->activated();
        return true;
    }
};

}  // namespace

void cederAtajosDeVentanas(QWidget* barraDeMenu) { barraDeMenu->installEventFilter(new BarraQueCede(barraDeMenu)); }

QString textoDeAtajo(const QKeySequence& teclas) { return teclas.toString(QKeySequence::PortableText); }

QString textoDeTeclaDeCampo(const QKeySequence& teclas) {
    return QStringLiteral("%1: ir al campo").arg(textoDeAtajo(teclas));
}

void atajo(QWidget* ventana, QAbstractButton* boton, const QKeySequence& teclas) {
    auto* s = new QShortcut(teclas, ventana);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    s->setAutoRepeat(false);
    QPointer<QAbstractButton> b(boton);
    auto pulsarBoton = [b] {
        if (b && b->isVisible() && b->isEnabled()) pulsar(b);
    };
    QObject::connect(s, &QShortcut::activated, boton, pulsarBoton);
    // The menu bar's letters share these keys (see cederAtajosDeVentanas): the window wins.
    QObject::connect(s, &QShortcut::activatedAmbiguously, boton, pulsarBoton);
    subrayarLetra(boton, teclas);
    const QString texto = textoDeAtajo(teclas);
    boton->setToolTip(agregar(boton->toolTip(), texto));
    boton->setAccessibleDescription(agregar(boton->accessibleDescription(), texto));
}

void teclaDeCampo(QWidget* ventana, QWidget* campo, const QKeySequence& teclas) {
    auto* s = new QShortcut(teclas, ventana);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    s->setAutoRepeat(false);
    QPointer<QWidget> c(campo);
    auto irAlCampo = [c] {
        // A hidden field would keep the focus waiting and take it whenever it shows.
        if (c && c->isVisible() && c->isEnabled()) c->setFocus(Qt::ShortcutFocusReason);
    };
    QObject::connect(s, &QShortcut::activated, campo, irAlCampo);
    QObject::connect(s, &QShortcut::activatedAmbiguously, campo, irAlCampo);
    // Told with what they do: after a search field's own text a bare "(Alt+L)", as buttons
    // have it, would read as one more way to open the search.
    auto sumar = [&](const QString& antes) {
        const QString texto = textoDeTeclaDeCampo(teclas);
        return antes.isEmpty() ? texto : antes + QStringLiteral("; ") + texto;
    };
    campo->setToolTip(sumar(campo->toolTip()));
    campo->setAccessibleDescription(sumar(campo->accessibleDescription()));
}

}  // namespace widgets
