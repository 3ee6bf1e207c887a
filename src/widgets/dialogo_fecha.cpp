/*
 * Builds a labelled DateBox with Aceptar and Cancelar buttons. pedir runs the dialog through
 * modal::exec and turns the result into an optional date.
 */
#include "widgets/dialogo_fecha.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/dates.h"
#include "modal/modal.h"
#include "widgets/datebox.h"

DialogoFecha::DialogoFecha(QWidget* parent, const QString& titulo, const QString& pregunta, const QDate& inicial)
    : QDialog(parent) {
    setWindowTitle(titulo);
    auto* etiqueta = new QLabel(pregunta, this);
    fecha = new widgets::DateBox(this);
    fecha->setObjectName(QStringLiteral("fecha"));
    fecha->setDate(inicial);
    // The buddy lets a mnemonic in the label's text move the focus to the box.
    etiqueta->setBuddy(fecha);
    auto* botones = new QDialogButtonBox(this);
    botones->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(etiqueta);
    layout->addWidget(fecha);
    layout->addWidget(botones);
}

std::optional<QDate> DialogoFecha::pedir(QWidget* parent, const QString& titulo, const QString& pregunta,
                                         const QDate& inicial) {
    DialogoFecha dialogo(parent, titulo, pregunta, inicial);
    // Accepting with an empty box, or with an impossible day such as 31/02, gives nothing, exactly
    // as cancelling does.
    if (modal::exec(&dialogo) != QDialog::Accepted || !dialogo.fecha->isValidInput() || dialogo.fecha->isEmptyDate())
        return std::nullopt;
    return dialogo.fecha->date();
}
