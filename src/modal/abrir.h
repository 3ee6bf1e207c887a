#pragma once
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Modal boxes and dialogs shown without the nested event loop of exec(), part of the seam in
// modal.h: the click, key or accessibility action that opens one gets its answer while the box
// is on screen, so a screen reader, voice control or switch access goes on to read and answer
// it instead of waiting on its own press. The code that opened it has returned by then: what
// follows the answer goes in a function that gets it.
namespace modal {

// Shows `dialog` modal to the whole program, as exec() does, and returns at once. `alCerrar`
// gets the dialog's result when it closes, and the dialog is deleted after it; a dialog freed
// with its parent before that never calls it. With a responder (tests) the responder answers,
// `alCerrar` runs and the dialog is deleted before this returns. Logged as Kind::Dialog.
void abrir(QDialog* dialog, std::function<void(int)> alCerrar);

// message() and error() for a box that ends what a handler does: nothing waits for its answer.
void aviso(QWidget* parent, const QString& text, const QString& caption = QString());
void avisoDeError(QWidget* parent, const QString& text, const QString& caption = QString());

}  // namespace modal
