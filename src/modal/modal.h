#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

// Every modal interaction of the program passes through here, so that tests can answer
// and record them and drive whole roads without a person.
namespace modal {

enum class Kind {
    Message,    // one-button message box
    OkCancel,   // message box with OK and Cancel; answer 1 = OK, 0 = Cancel
    Choice,     // MsgBox: answer = position of the pressed button
    Dialog,     // any other modal dialog (search dialog, report preview, ...); answer = QDialog result
    OpenFile,   // a file to read; answer 1 = chosen, written into *fileName; 0 = cancelled
    SaveFile,   // a file to write; the same
    OpenFiles,  // several files to read; answer 1 = chosen, written into *fileName one a line
    Folder,     // a folder; answer 1 = chosen, written into *fileName
};

struct Request {
    Kind kind = Kind::Message;
    QString caption;
    QString text;
    QStringList buttons;          // Choice: the captions
    int defaultButton = 0;        // Choice: the focused button
    QDialog* dialog = nullptr;    // Dialog: the real dialog, which a test may drive before answering
    QString* fileName = nullptr;  // OpenFile/SaveFile: holds the suggested path; the answer goes here
};

using Responder = std::function<int(const Request&)>;

// Tests install a responder; without one the real dialogs are shown.
void setResponder(Responder responder);
void clearResponder();
bool hasResponder();

// What was asked since the last clearLog() (recorded whether or not a responder is set).
const std::vector<Request>& log();
void clearLog();

// Shows a one-button information message.
void message(QWidget* parent, const QString& text, const QString& caption = QString());
// Shows an error message (the general error report and failure texts).
void error(QWidget* parent, const QString& text, const QString& caption = QString());
// OK/Cancel box without icon; true for OK.
bool okCancel(QWidget* parent, const QString& caption, const QString& text);
// Runs a modal dialog (exec) or hands it to the responder; returns the dialog's result.
int exec(QDialog* dialog);
// The file dialogs: the chosen path, or empty when cancelled. filter as QFileDialog takes it.
QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);
// Several files to read (empty when cancelled), and a folder (empty when cancelled).
QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
QString existingFolder(QWidget* parent, const QString& caption, const QString& folder);
// Used by the choice dialog: the responder answers, or showReal() runs the real one.
int choice(const QString& caption, const QString& text, const QStringList& buttons, int defaultButton,
           const std::function<int()>& showReal);

// A modal interaction (box, dialog, a test's answer to one) or another nested event loop of the
// program is running: the window that opened it may not be destroyed until it has returned.
// Work that lets events run before it has ended (a backup waiting for its tool, a sending
// between two blocks of rows) holds one too, so that nothing closes under it: a signal's
// "Salir" waits for it as for an open question.
class Anidado {
public:
    Anidado();
    ~Anidado();
    Anidado(const Anidado&) = delete;
    Anidado& operator=(const Anidado&) = delete;
};
bool ocupado();
// Runs `fn` once no such interaction runs any more (at once when none does).
void cuandoLibre(std::function<void()> fn);

// The application's title, used as caption of plain messages.
QString applicationCaption();

}  // namespace modal
