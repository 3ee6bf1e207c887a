/*
 * Hands the slip's PDF to xdg-email, or opens the folder that holds it when no mail program takes
 * it. Launching goes through a Lanzador kept in one function-local static, so setLanzador and
 * restaurarLanzador change what entregar calls. The file name, the subject and the xdg-email
 * arguments are built by plain functions.
 */
#include "boletas/boleta_correo.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "reglas/cuil.h"

namespace boleta_correo {

namespace {

bool correoDelEscritorio(const QString& programa, const QStringList& args) {
    if (QStandardPaths::findExecutable(programa).isEmpty()) return false;
    // Parented to the application so the process can outlive this call; deleteLater on finished
    // frees it whenever it ends.
    auto* p = new QProcess(QCoreApplication::instance());
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    p->start(programa, args);
    // When the program cannot be started, the process object is scheduled for deletion and the
    // result is false.
    if (!p->waitForStarted()) {
        p->deleteLater();
        return false;
    }
    // xdg-email answers at once when it finds no mail program; a mail program it starts
    // may keep it waiting, and is then left to run on its own.
    if (!p->waitForFinished(10000)) return true;
    return p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
}

Lanzador escritorio() {
    return Lanzador{correoDelEscritorio, [](const QUrl& carpeta) { return QDesktopServices::openUrl(carpeta); }};
}

Lanzador& actual() {
    // Built on first use; setLanzador and restaurarLanzador assign over it.
    static Lanzador l = escritorio();
    return l;
}

}  // namespace

const Lanzador& lanzador() { return actual(); }
void setLanzador(Lanzador l) { actual() = std::move(l); }
void restaurarLanzador() { actual() = escritorio(); }

QString nombreArchivo(const QString& cuit, const QString& periodo) {
    return QStringLiteral("boleta") + cuil::claveParaArchivo(cuit) + QLatin1Char('p') + periodo +
           QStringLiteral(".pdf");
}

QString asunto(const QString& periodoListado) {
    return QStringLiteral("Boleta de deposito NORVALIA - periodo ") + periodoListado.trimmed();
}

QStringList argumentosCorreo(const QString& archivo, const QString& asuntoCorreo, const QString& direccion) {
    QStringList args{QStringLiteral("--attach"), archivo, QStringLiteral("--subject"), asuntoCorreo};
    // The address is trimmed, and a blank one is left out.
    if (!direccion.trimmed().isEmpty()) args << direccion.trimmed();
    return args;
}

Entrega entregar(const QString& archivo, const QString& asuntoCorreo, const QString& direccion) {
    const Lanzador& l = lanzador();
    // A missing `correo`, or one that returns false, falls through to opening the folder.
    if (l.correo && l.correo(QStringLiteral("xdg-email"), argumentosCorreo(archivo, asuntoCorreo, direccion)))
        return Entrega::Correo;
    // Carpeta is returned whatever abrirCarpeta answers, even when no opener is set.
    if (l.abrirCarpeta) l.abrirCarpeta(QUrl::fromLocalFile(QFileInfo(archivo).absolutePath()));
    return Entrega::Carpeta;
}

QString textoSinCorreo(const QString& archivo) {
    return QStringLiteral(
               "No se encontro un programa de correo para enviar la boleta.\n"
               "La boleta de deposito en PDF quedo guardada en:\n%1")
        .arg(QDir::toNativeSeparators(archivo));
}

}  // namespace boleta_correo
