#pragma once
#include <QAction>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QStringList>

#include "modal/modal.h"

// Answers report previews like a user who saves the report as a PDF and closes the
// preview: the preview's "Guardar PDF" action is triggered, the save dialog is given
// `pdfPath`. Other questions get the default answer (0, or the default button).
struct PrintCapture {
    explicit PrintCapture(QString path) : pdfPath(std::move(path)) {}

    QString pdfPath;
    QStringList previewTitles;  // window titles of the previews shown, in order
    int saves = 0;

    void install() {
        modal::setResponder([this](const modal::Request& r) -> int {
            if (r.kind == modal::Kind::Choice) return r.defaultButton;
            if (r.kind != modal::Kind::Dialog) return 0;
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(r.dialog)) {
                previewTitles << preview->windowTitle();
                if (auto* save = preview->findChild<QAction*>("guardarPdf")) save->trigger();
                return QDialog::Rejected;
            }
            if (auto* files = qobject_cast<QFileDialog*>(r.dialog)) {
                files->setOption(QFileDialog::DontUseNativeDialog);
                files->selectFile(pdfPath);
                ++saves;
                return QDialog::Accepted;
            }
            return 0;
        });
    }
};
