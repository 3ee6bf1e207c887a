#pragma once
#include <QStringList>

class QWidget;

namespace widgets {

// What a window's fields hold, to tell whether the user changed something since the window
// last loaded or saved it. Every text box, check box and drop-down list inside the window
// counts, in the order of their creation; read-only boxes count too, since they follow
// what the user chose (a locality's name beside its code).
class CambiosSinGrabar {
public:
    explicit CambiosSinGrabar(const QWidget* ventana) : ventana_(ventana) {}

    // What the fields hold now is what the database holds.
    void marcarGrabado();
    bool hayCambios() const;

private:
    QStringList estado() const;
    const QWidget* ventana_;
    QStringList grabado_;
};

}  // namespace widgets
