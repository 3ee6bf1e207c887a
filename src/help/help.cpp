#include "help/help.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace help {
namespace {
QString& appFile() { static QString f; return f; }
QPointer<QWidget>& viewer() { static QPointer<QWidget> v; return v; }
}  // namespace

void setApplicationHelpFile(const QString& path) { appFile() = path; }
QString applicationHelpFile() { return appFile(); }

int HtmlHelp(QWidget* owner, const QString& file, int command, int datum) {
    Q_UNUSED(datum);
    const QString path = file.isEmpty() ? appFile() : file;
    if (path.isEmpty() || !QFileInfo(path).isFile()) return 0;
    if (!viewer()) {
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
        viewer() = w;
    }
    auto* browser = viewer()->findChild<QTextBrowser*>("AyudaTexto");
    browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    if (command == HH_DISPLAY_TOC) browser->scrollToAnchor("contenido");
    viewer()->show();
    viewer()->raise();
    viewer()->activateWindow();
    return 1;
}

QWidget* currentViewer() { return viewer(); }

}  // namespace help
