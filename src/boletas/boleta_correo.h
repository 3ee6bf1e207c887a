#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Hands the deposit slip's PDF to the user's own mail program (xdg-email), or, when there
// is none, shows the folder that holds it.
namespace boleta_correo {

// How the program reaches the desktop. Tests replace it to see what would be launched.
struct Lanzador {
    // Runs the mail program `programa` with `args`; false when it is missing or fails.
    std::function<bool(const QString& programa, const QStringList& args)> correo;
    // Opens a folder in the desktop's file manager.
    std::function<bool(const QUrl& carpeta)> abrirCarpeta;
};
const Lanzador& lanzador();
void setLanzador(Lanzador l);
void restaurarLanzador();  // back to the real desktop

// "boleta" + CUIT + "p" + period ("mmaa") + ".pdf", beside the export files; throws
// cuil::CuitInvalido when the CUIT is not eleven digits.
QString nombreArchivo(const QString& cuit, const QString& periodo);
// The mail's subject, naming the listed period ("mm/20aa").
QString asunto(const QString& periodoListado);
// xdg-email's arguments: the file attached, the subject, and the address when there is one
// (without it the mail program asks for it).
QStringList argumentosCorreo(const QString& archivo, const QString& asunto, const QString& direccion);

enum class Entrega {
    Correo,   // the mail program opened with the file attached
    Carpeta,  // no mail program: the folder with the file was opened instead
};
Entrega entregar(const QString& archivo, const QString& asunto, const QString& direccion);

// The message that says where the file is, when no mail program could take it.
QString textoSinCorreo(const QString& archivo);

}  // namespace boleta_correo
