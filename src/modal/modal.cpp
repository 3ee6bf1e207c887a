/*
 * Most boxes and dialogs go through ask(), which adds the Request to the log, holds an Anidado
 * while the question is open, and lets the installed responder answer or else shows the real box.
 * A call from another thread is carried to the windows' thread by a blocking queued call, and any
 * exception it throws comes back to the caller. Anidado counts open interactions, and work passed
 * to cuandoLibre waits until the outermost one ends. abrir() and aviso() show their box without
 * exec() and hand the answer on from the dialog's finished signal. File dialogs pass the path
 * through Request::fileName.
 */
#include "modal/modal.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "modal/abrir.h"
#include "modal/titulo.h"

namespace modal {
namespace {
Responder& responder() {
    static Responder r;
    return r;
}
std::vector<Request>& records() {
    static std::vector<Request> v;
    return v;
}

// The number of Anidado objects alive now; cuandoLibre and ocupado() read it.
int depth = 0;
std::vector<std::function<void()>>& pending() {
    static std::vector<std::function<void()>> v;
    return v;
}

bool fueraDelHiloDeVentanas() {
    const QCoreApplication* app = QCoreApplication::instance();
    // False when no application exists yet, so the call runs where it is.
    return app && QThread::currentThread() != app->thread();
}

// Work that runs off the windows' thread while they wait for it (core/espera) asks its
// questions on the windows' thread, and waits there for the answer: boxes and dialogs live on
// that thread only, and so do the responder and the log.
template <typename F>
auto enHiloDeVentanas(F&& f) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (!fueraDelHiloDeVentanas()) return f();
    std::exception_ptr error;
    // std::optional<void> is not allowed, so a void R gets an unused bool here. For other types,
    // optional means R needs no default constructor.
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> resultado{};
    // The calling thread blocks until the lambda has run on the application's thread, so the
    // references it captures are still valid. Exceptions are caught so they do not escape into the
    // event loop, and they are thrown again below on the caller's thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                if constexpr (std::is_void_v<R>)
                    f();
                else
                    resultado.emplace(f());
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
    // If f threw, the rethrow above has already left, so resultado is filled here.
    if constexpr (!std::is_void_v<R>) return std::move(*resultado);
}

int ask(const Request& req, const std::function<int()>& showReal) {
    return enHiloDeVentanas([&] {
        // The request is logged before it is answered, so the log holds it even when the answer
        // throws.
        records().push_back(req);
        // While the answer runs, ocupado() is true and cuandoLibre() queues its work.
        Anidado nested;
        if (responder()) return responder()(req);
        return showReal();
    });
}
}  // namespace

Anidado::Anidado() { ++depth; }
Anidado::~Anidado() {
    // Only the outermost Anidado runs the queued work. The swap empties the list first, so work
    // queued while these run goes into the fresh list, and a later outermost end runs it.
    if (--depth > 0) return;
    std::vector<std::function<void()>> run;
    run.swap(pending());
    for (auto& fn : run) fn();
}
bool ocupado() { return depth > 0; }
void cuandoLibre(std::function<void()> fn) {
    // When nothing is open, fn runs at once and never reaches the list.
    if (depth == 0)
        fn();
    else
        pending().push_back(std::move(fn));
}

void setResponder(Responder r) { responder() = std::move(r); }
void clearResponder() { responder() = nullptr; }
bool hasResponder() { return bool(responder()); }
const std::vector<Request>& log() { return records(); }
void clearLog() { records().clear(); }

QString applicationCaption() {
    const QString name = QApplication::applicationDisplayName();
    // This title is used when the application has no display name.
    return name.isEmpty() ? QStringLiteral("Norvalia") : name;
}

// Qt sizes a message box by its text and leaves too little room for the window manager's title
// bar: "Retenciones NORVALIA" showed as "Retencio...". An empty row as wide as the whole title
// needs keeps the box at least that wide; the text keeps the room it needs.
static void anchoDelTitulo(QMessageBox& box) {
    auto* grilla = qobject_cast<QGridLayout*>(box.layout());
    if (!grilla) return;
    const QMargins m = grilla->contentsMargins();
    // The spacer plus the grid's side margins equals the width the title needs. Example: if the
    // title text measures 160, anchoParaTitulo gives 300; with margins of 11 on each side the
    // spacer is 278.
    const int ancho = widgets::anchoParaTitulo(box.windowTitle()) - m.left() - m.right();
    // The spacer goes in a new last row spanning every column, and the layout owns the item.
    grilla->addItem(new QSpacerItem(ancho, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grilla->rowCount(), 0, 1,
                    grilla->columnCount());
}

// The one-button box of message() and error(), waited for or not.
static std::unique_ptr<QMessageBox> nuevaCaja(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                              const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, caption.isEmpty() ? applicationCaption() : caption, text,
                                             QMessageBox::Ok, parent);
    anchoDelTitulo(*box);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    return box;
}

static int showBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    return nuevaCaja(parent, icon, caption, text)->exec();
}

void message(QWidget* parent, const QString& text, const QString& caption) {
    // The log gets the caption the box will show; nuevaCaja resolves an empty caption the same
    // way.
    Request r{Kind::Message, caption.isEmpty() ? applicationCaption() : caption, text, {}, 0, nullptr};
    ask(r, [&] { return showBox(parent, QMessageBox::Information, caption, text); });
}

void error(QWidget* parent, const QString& text, const QString& caption) {
    Request r{Kind::Message, caption.isEmpty() ? applicationCaption() : caption, text, {}, 0, nullptr};
    ask(r, [&] { return showBox(parent, QMessageBox::Critical, caption, text); });
}

bool okCancel(QWidget* parent, const QString& caption, const QString& text) {
    // The responder sees the buttons as "OK"/"Cancel" and answers 1 for OK. The real box relabels
    // Cancel and maps its result to the same 1/0.
    Request r{Kind::OkCancel, caption, text, {QStringLiteral("OK"), QStringLiteral("Cancel")}, 0, nullptr};
    return ask(r, [&] {
               QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
               box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
               anchoDelTitulo(box);
               box.setDefaultButton(QMessageBox::Ok);
               return box.exec() == QMessageBox::Ok ? 1 : 0;
           }) == 1;
}

int exec(QDialog* dialog) {
    // The dialog travels in the Request so a test can drive it before answering.
    Request r{Kind::Dialog, dialog->windowTitle(), QString(), {}, 0, dialog};
    return ask(r, [&] { return dialog->exec(); });
}

// Shows a dialog as exec() would, without its loop; `alCerrar` runs when it closes and the
// dialog goes after it. No Anidado: nothing waits on the stack for the answer.
static void mostrarSinEsperar(QDialog* dialog, std::function<void(int)> alCerrar) {
    dialog->setWindowModality(Qt::ApplicationModal);
    // The result is reset so a reused dialog does not carry its last answer.
    dialog->setResult(0);
    // Once: a dialog ended twice (a signal's exit, its window destroyed) answers the first time.
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [dialog, alCerrar = std::move(alCerrar)](int resultado) {
            // deleteLater only frees the dialog once control is back in the event loop, so
            // alCerrar can still read it.
            dialog->deleteLater();
            if (alCerrar) alCerrar(resultado);
        },
        Qt::SingleShotConnection);
    dialog->show();
}

void abrir(QDialog* dialog, std::function<void(int)> alCerrar) {
    const Request r{Kind::Dialog, dialog->windowTitle(), QString(), {}, 0, dialog};
    // Without a responder the request is logged directly. No Anidado is held because nothing on
    // the stack waits for the answer.
    if (!responder()) {
        records().push_back(r);
        mostrarSinEsperar(dialog, std::move(alCerrar));
        return;
    }
    // alCerrar may itself free the dialog, or its parent may. The QPointer is then null, and
    // deleting null does nothing.
    const QPointer<QDialog> vivo(dialog);
    // A responder is set here, so the function that would show the box never runs.
    const int resultado = ask(r, [] { return 0; });  // the responder answers: nothing is shown
    if (alCerrar) alCerrar(resultado);
    delete vivo.data();
}

static void avisoConIcono(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption) {
    // The same function is called again on the windows' thread, where the check is false.
    if (fueraDelHiloDeVentanas()) return enHiloDeVentanas([&] { avisoConIcono(parent, icon, text, caption); });
    const Request r{Kind::Message, caption.isEmpty() ? applicationCaption() : caption, text, {}, 0, nullptr};
    if (responder()) {
        ask(r, [] { return 0; });  // the responder answers: nothing is shown
        return;
    }
    records().push_back(r);
    // The box owns itself from here on; the deleteLater in mostrarSinEsperar frees it.
    mostrarSinEsperar(nuevaCaja(parent, icon, caption, text).release(), nullptr);
}

void aviso(QWidget* parent, const QString& text, const QString& caption) {
    avisoConIcono(parent, QMessageBox::Information, text, caption);
}

void avisoDeError(QWidget* parent, const QString& text, const QString& caption) {
    avisoConIcono(parent, QMessageBox::Critical, text, caption);
}

static QString fileDialog(Kind kind, QWidget* parent, const QString& caption, const QString& start,
                          const QString& filter) {
    if (fueraDelHiloDeVentanas())
        return enHiloDeVentanas([&] { return fileDialog(kind, parent, caption, start, filter); });
    // chosen starts as the suggested path, which a responder reads through fileName and may
    // overwrite with its answer.
    QString chosen = start;
    Request r{kind, caption, QString(), {}, 0, nullptr, &chosen};
    // This is the index of the record ask() is about to push.
    const size_t at = records().size();
    const int answer = ask(r, [&] {
        switch (kind) {
            case Kind::OpenFile:
                chosen = QFileDialog::getOpenFileName(parent, caption, start, filter);
                break;
            case Kind::OpenFiles:
                chosen = QFileDialog::getOpenFileNames(parent, caption, start, filter).join(QLatin1Char('\n'));
                break;
            case Kind::Folder:
                chosen = QFileDialog::getExistingDirectory(parent, caption, start);
                break;
            default:
                chosen = QFileDialog::getSaveFileName(parent, caption, start, filter);
                break;
        }
        return chosen.isEmpty() ? 0 : 1;
    });
    // fileName points at the local chosen, so the logged copy is cleared before chosen goes away.
    // The size check covers a clearLog() made during the answer.
    if (at < records().size()) records()[at].fileName = nullptr;  // the log outlives the answer
    // Only answer 1 returns the path; an answer of 0 gives empty even if a path was written.
    return answer == 1 ? chosen : QString();
}

QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    return fileDialog(Kind::OpenFile, parent, caption, folder, filter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
    return fileDialog(Kind::SaveFile, parent, caption, suggested, filter);
}

QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    // The newline-joined names are split again, and SkipEmptyParts turns a cancel (empty text)
    // into an empty list.
    return fileDialog(Kind::OpenFiles, parent, caption, folder, filter).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString existingFolder(QWidget* parent, const QString& caption, const QString& folder) {
    return fileDialog(Kind::Folder, parent, caption, folder, QString());
}

int choice(const QString& caption, const QString& text, const QStringList& buttons, int defaultButton,
           const std::function<int()>& showReal) {
    Request r{Kind::Choice, caption, text, buttons, defaultButton, nullptr};
    // The caller supplies showReal, which draws the real choice box when no responder answers.
    return ask(r, showReal);
}

}  // namespace modal
