/*
 * A fixed-size modal question box and its entry points. TFormaDialogo lays itself out from font
 * metrics: an icon chosen by message type, the text, then a centred strip of equal-width buttons.
 * It can be left only by pressing a button, which stores that button's position as its result.
 * MsgBox hands modal::choice a callback that shows the box, and salirSinGrabar asks Si/No, with No
 * as the default, and maps Si to true.
 */
#include "core/CustomMsgBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <stdexcept>

#include "modal/modal.h"
#include "modal/titulo.h"

namespace {

// type_ is clamped to 0..4, so only mtCustom reaches the default and gets no icon.
QIcon iconFor(int type) {
    QStyle* s = QApplication::style();
    switch (type) {
        case mtWarning:
            return s->standardIcon(QStyle::SP_MessageBoxWarning);
        case mtError:
            return s->standardIcon(QStyle::SP_MessageBoxCritical);
        case mtInformation:
            return s->standardIcon(QStyle::SP_MessageBoxInformation);
        case mtConfirmation:
            return s->standardIcon(QStyle::SP_MessageBoxQuestion);
        default:
            return QIcon();
    }
}

}  // namespace

TFormaDialogo::TFormaDialogo(const QString& caption, const QString& text, int type, const QStringList& buttons,
                             int defaultButton, std::function<void()> clickHook, QWidget* parent)
    : QDialog(parent), type_(quint8(std::clamp(type, 0, 4))), clickHook_(std::move(clickHook)) {
    if (buttons.isEmpty()) throw std::invalid_argument("MsgBox: Debe haber al menos un botón.");
    setObjectName("FormaDialogo");
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    const QFontMetrics fm(font());
    int widest = 0, tallest = 0;
    for (const QString& b : buttons) {
        widest = std::max(widest, fm.horizontalAdvance(b));
        // The height is the font's line height, the same for every caption.
        tallest = std::max(tallest, fm.height());
    }
    // For example, a widest caption of 40 pixels gives max(56, 75) = 75, and one of 70 gives 86.
    buttonWidth_ = commonButtonWidth(widest);

    icon_ = new QLabel(this);
    icon_->setObjectName("Image");
    icon_->setGeometry(11, 11, 32, 32);
    const QIcon ic = iconFor(type_);
    if (!ic.isNull()) icon_->setPixmap(ic.pixmap(32, 32));

    label_ = new QLabel(text, this);
    label_->setObjectName("Label");
    // The icon's right edge is 11 + 32 - 1 = 42, so the text starts at 42 + 1 + 16 = 59.
    label_->move(icon_->geometry().right() + 1 + 16, 16);
    label_->adjustSize();

    const int count = int(buttons.size());
    // Two buttons of 75 pixels give 2 * (75 + 8) - 8 = 158, with an 8-pixel gap between buttons.
    const int strip = stripWidth(count, buttonWidth_);
    const int labelRight = label_->geometry().right() + 1;
    // Wide enough for the window manager to show the whole caption.
    const int clientWidth = std::max({labelRight + 16, strip + 20, widgets::anchoParaTitulo(caption)});
    const int contentBottom = std::max(icon_->geometry().bottom() + 1, label_->geometry().bottom() + 1);
    const int h = std::max(tallest + 8, 25);
    // The height is the content, a 16-pixel gap, the button row and a 12-pixel bottom margin.
    const int clientHeight = contentBottom + 16 + h + 12;
    setFixedSize(clientWidth, clientHeight);

    // Centres the strip: a 300-pixel window with a 158-pixel strip gives left = 150 - 79 = 71.
    int left = clientWidth / 2 - strip / 2;
    for (int i = 0; i < count; ++i) {
        auto* b = new QPushButton(buttons[i], this);
        b->setObjectName(QString("Button%1").arg(i));
        b->setProperty("tag", i);
        b->setAutoDefault(true);
        b->setGeometry(left, contentBottom + 16, buttonWidth_, h);
        connect(b, &QPushButton::clicked, this, [this, i, count] {
            // The hook runs only for the last button, before the result is stored and the box
            // closes.
            if (i == count - 1 && clickHook_) clickHook_();
            result_ = i;
            // Set before done() so that closeEvent and reject let the box close.
            closingAllowed_ = true;
            done(i);
        });
        buttons_ << b;
        left += buttonWidth_ + 8;
    }
    if (clickHook_) hookButton_ = buttons_.last();
    // defaultButton is clamped, so 5 with two buttons picks the last one and -1 picks the first.
    QPushButton* def = buttons_.value(std::clamp(defaultButton, 0, count - 1));
    def->setDefault(true);
    def->setFocus();
    setFocusProxy(def);

    // Centred on the primary screen; with no screen, the box stays where Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TFormaDialogo::closeEvent(QCloseEvent* e) {
    if (closingAllowed_)
        e->accept();
    else
        e->ignore();
}

// Without a button press, reject does nothing and the box stays open.
void TFormaDialogo::reject() {
    // Escape and the close box: refused until a button has been pressed.
    if (closingAllowed_) QDialog::reject();
}

void TFormaDialogo::keyPressEvent(QKeyEvent* e) {
    // Alt+F4 and Escape are swallowed here, so only a button ends the box.
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

int MsgBox(const QString& caption, const QString& text, int type, const QStringList& buttons, int defaultButton) {
    // Checked before modal::choice, so an empty button list fails even when the callback is never
    // run.
    if (buttons.isEmpty()) throw std::invalid_argument("MsgBox: Debe haber al menos un botón.");
    return modal::choice(caption, text, buttons, defaultButton, [&] {
        TFormaDialogo dialog(caption, text, type, buttons, defaultButton, {}, QApplication::activeWindow());
        QApplication::beep();
        dialog.exec();
        return dialog.result();
    });
}

bool salirSinGrabar(const QString& pregunta) {
    // The default is 1 ("No"); only answer 0 ("Si") returns true.
    return MsgBox(QStringLiteral("Cambios sin grabar"), pregunta, mtConfirmation,
                  {QStringLiteral("Si"), QStringLiteral("No")}, 1) == 0;
}
