#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;

// The program's own question box: caption, icon by type, text, and buttons whose captions
// the caller gives ("Si", "No"). Returns the position of the pressed button.
int MsgBox(const QString& caption, const QString& text, int type, const QStringList& buttons, int defaultButton);

// The question before a window with unsaved changes closes, with "No" the default: true when
// the user answers "Si" and the changes may be dropped.
bool salirSinGrabar(const QString& pregunta);

// Message types, in the order of the icon table.
enum MsgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

class TFormaDialogo : public QDialog {
    Q_OBJECT
public:
    // Throws std::invalid_argument("MsgBox: Debe haber al menos un botón.") for no buttons.
    TFormaDialogo(const QString& caption, const QString& text, int type, const QStringList& buttons, int defaultButton,
                  std::function<void()> clickHook = {}, QWidget* parent = nullptr);

    int result() const { return result_; }
    int messageType() const { return type_; }
    const QList<QPushButton*>& buttons() const { return buttons_; }
    QLabel* icon() const { return icon_; }
    QLabel* label() const { return label_; }
    int buttonWidth() const { return buttonWidth_; }

    // The rules of the layout, separate from fonts so they can be checked on their own.
    static int commonButtonWidth(int widestCaptionWidth) { return std::max(widestCaptionWidth + 16, 75); }
    static int stripWidth(int count, int width) { return count * (width + 8) - 8; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    quint8 type_;
    int result_ = -1;
    bool closingAllowed_ = false;
    std::function<void()> clickHook_;
    QPushButton* hookButton_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    QList<QPushButton*> buttons_;
    int buttonWidth_ = 0;
};
