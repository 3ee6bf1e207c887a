// Un-scrambles an export file (.nrv) into plain text, one line per line of the file.
//
//   desenmascarar [--utf8] [--clave-archivo RUTA] ARCHIVO.nrv [SALIDA.txt]
//
// Without SALIDA the text goes to standard output. The lines keep the file's single-byte
// text (Windows-1252) and its CR LF ends; --utf8 writes UTF-8 instead. The key is the program's
// built-in one unless --clave-archivo names a file whose first line holds another.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "plataforma/archivo_privado.h"
#include "data/dberror.h"
#include "envio/exportfile.h"

namespace {

int uso() {
    std::fprintf(stderr, "uso: desenmascarar [--utf8] [--clave-archivo RUTA] ARCHIVO.nrv [SALIDA.txt]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool utf8 = false;
    QString clave = envio::claveExportaPredeterminada();
    QStringList archivos;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--utf8") {
            utf8 = true;
        } else if (args[i] == "--clave-archivo" && i + 1 < args.size()) {
            QFile f(args[++i]);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "No se pudo abrir el archivo de la clave: %s\n", qPrintable(f.errorString()));
                return 1;
            }
            clave = QString::fromUtf8(f.readLine()).remove('\r').remove('\n');
        } else if (args[i].startsWith("--")) {
            return uso();
        } else {
            archivos << args[i];
        }
    }
    if (archivos.isEmpty() || archivos.size() > 2) return uso();

    QStringList lineas;
    try {
        lineas = envio::leerArchivoExporta(archivos[0], envio::bytesDeTexto(clave));
    } catch (const envio::ErrorArchivo& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }

    QByteArray salida;
    for (const QString& l : lineas) salida += (utf8 ? l.toUtf8() : envio::bytesDeTexto(l)) + "\r\n";

    if (archivos.size() == 2) {
        // The plain text is as personal as the file: the owner's alone, never through a link.
        try {
            privado::escribirArchivo(archivos[1], salida);
        } catch (const privado::ErrorDeEscritura& e) {
            std::fprintf(stderr, "No se pudo escribir el texto: %s\n", qPrintable(e.mensaje()));
            return 1;
        }
        return 0;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(salida) != salida.size() || !out.flush()) {
        std::fprintf(stderr, "No se pudo escribir el texto: %s\n", qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
