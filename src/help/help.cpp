/*
 * Opens the help file in one reusable window that holds a read-only text browser, and lets
 * assistive technology read that browser as a document. HtmlHelp picks the file: the one it is
 * given, or else the path stored by setApplicationHelpFile. On the first call, or after the window
 * was closed, it installs the accessibility factory and builds the window; it then loads the file
 * and brings the window forward. documentFactory gives HelpDocument only to the browser named
 * AyudaTexto, and HelpDocument maps the text interface's offsets onto the browser's cursor.
 */
#include "help/help.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "widgets/closable.h"

namespace help {
namespace {
// Function-local statics are created on first use and shared by every later call, so storing the
// path once before any HtmlHelp call is enough.
QString& appFile() {
    static QString f;
    return f;
}
// The QPointer becomes null when the window deletes itself on close, and that is what makes
// HtmlHelp build a new window on its next call.
QPointer<QWidget>& viewer() {
    static QPointer<QWidget> v;
    return v;
}

// The help text as assistive technology should take it: a document to be read, not a box to
// type into.
class HelpDocument : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HelpDocument(QTextBrowser* b) : QAccessibleWidget(b, QAccessible::Document) {}
    QTextBrowser* browser() const { return static_cast<QTextBrowser*>(widget()); }

    // Without answering TextInterface here, tools never reach the text methods below; every other
    // interface type falls back to the widget's default.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return browser()->toPlainText();
        // The document's title serves as the name only when no accessible name has been set.
        if (t == QAccessible::Name && browser()->accessibleName().isEmpty()) return browser()->documentTitle();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const QTextCursor c = browser()->textCursor();
        *startOffset = *endOffset = 0;
        // A text cursor holds at most one selection, so any index other than 0, or no selection at
        // all, reports the empty range 0..0.
        if (selectionIndex == 0 && c.hasSelection()) {
            *startOffset = c.selectionStart();
            *endOffset = c.selectionEnd();
        }
    }
    int selectionCount() const override { return browser()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override {
        QTextCursor c = browser()->textCursor();
        c.clearSelection();
        browser()->setTextCursor(c);
    }
    // The index is ignored because there is only one selection; the anchor goes at the start
    // offset, so a start after the end selects backwards.
    void setSelection(int, int startOffset, int endOffset) override {
        QTextCursor c(browser()->document());
        c.setPosition(clamp(startOffset));
        c.setPosition(clamp(endOffset), QTextCursor::KeepAnchor);
        browser()->setTextCursor(c);
    }
    int cursorPosition() const override { return browser()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c(browser()->document());
        c.setPosition(clamp(position));
        browser()->setTextCursor(c);
    }
    QString text(int startOffset, int endOffset) const override {
        return browser()->toPlainText().mid(startOffset, endOffset - startOffset);
    }
    // The document's count includes a final paragraph separator, so "abc" counts 4 and is reported
    // as 3, matching the plain text's offsets.
    int characterCount() const override { return browser()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override {
        QTextCursor c(browser()->document());
        c.setPosition(clamp(offset));
        const QRect r = browser()->cursorRect(c);
        // Assistive tools work in screen coordinates, so the viewport rectangle is mapped to
        // global.
        return QRect(browser()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return browser()->cursorForPosition(browser()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        QTextCursor c(browser()->document());
        c.setPosition(clamp(startIndex));
        c.setPosition(clamp(endIndex), QTextCursor::KeepAnchor);
        browser()->setTextCursor(c);
        browser()->ensureCursorVisible();
    }
    // No text attributes are reported: an empty range at the offset.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    // The max keeps the upper bound at least 0, so std::clamp always gets a low bound no greater
    // than its high bound.
    int clamp(int offset) const { return std::clamp(offset, 0, std::max(0, characterCount())); }
};

QAccessibleInterface* documentFactory(const QString& key, QObject* object) {
    // Returning nullptr lets Qt use its default interface for every object except the help
    // browser, which is recognised by both class name and object name.
    if (key != QLatin1String("QTextBrowser") || object->objectName() != QLatin1String("AyudaTexto")) return nullptr;
    return new HelpDocument(static_cast<QTextBrowser*>(object));
}
}  // namespace

void setApplicationHelpFile(const QString& path) { appFile() = path; }

int HtmlHelp(QWidget* owner, const QString& file, int command, int datum) {
    Q_UNUSED(datum);
    const QString path = file.isEmpty() ? appFile() : file;
    // Nothing is built when there is no path or the path is not a regular file.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return 0;
    if (!viewer()) {
        // The lambda runs once per process, so the factory is installed only once, although the
        // window may be built many times.
        static const bool installed = [] {
            QAccessible::installFactory(documentFactory);
            return true;
        }();
        Q_UNUSED(installed);
        // The window is the owner's child but has its own frame, and it deletes itself when
        // closed.
        auto* w = new QWidget(owner, Qt::Window);
        w->setObjectName("AyudaVisor");
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(QStringLiteral("Ayuda - Retenciones NORVALIA"));
        auto* browser = new QTextBrowser(w);
        browser->setObjectName("AyudaTexto");
        browser->setOpenExternalLinks(false);
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        w->resize(640, 560);
        widgets::closeOnEscape(w);
        viewer() = w;
        // Centred over the program (a window placed by default lands on its menu bar), inside
        // the screen.
        const QWidget* programa = owner ? owner->window() : nullptr;
        const QScreen* pantalla = programa ? programa->screen() : QGuiApplication::primaryScreen();
        const QRect sobre = programa ? programa->frameGeometry() : pantalla->availableGeometry();
        QRect lugar(QPoint(), w->size());
        lugar.moveCenter(sobre.center());
        if (pantalla) {
            const QRect libre = pantalla->availableGeometry();
            // For example, with a free area from x 0 to 1919 and a width of 640, the left edge is
            // kept within 0..1279; if the window is wider than the screen, the max pins it to the
            // left edge.
            lugar.moveLeft(
                std::clamp(lugar.left(), libre.left(), std::max(libre.left(), libre.right() - lugar.width())));
            lugar.moveTop(std::clamp(lugar.top(), libre.top(), std::max(libre.top(), libre.bottom() - lugar.height())));
        }
        w->move(lugar.topLeft());
    }
    // A reused window keeps its browser, which is found by object name.
    auto* browser = viewer()->findChild<QTextBrowser*>("AyudaTexto");
    browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    // The contents follow the title at the top of the file: opening at the top shows both,
    // where scrolling to the contents' anchor would cut the title off.
    if (command == HH_DISPLAY_TOC) {
        browser->moveCursor(QTextCursor::Start);
        browser->verticalScrollBar()->setValue(0);
    }
    // Showing, raising and activating also bring an already-open window back to the front.
    viewer()->show();
    viewer()->raise();
    viewer()->activateWindow();
    return 1;
}

QWidget* currentViewer() { return viewer(); }

}  // namespace help
