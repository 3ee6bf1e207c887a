#pragma once
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Readable failures in GoogleTest and Qt Test output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Reads back a rendered PDF with poppler and zbar, as a person or a scanner would.
namespace pdfcheck {

// Runs a program and returns its standard output; empty output and *ok = false on failure.
inline QString runTool(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(60000);
    if (ok) *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of every page (pdftotext -layout).
inline QString text(const QString& pdf) { return runTool("pdftotext", {"-layout", pdf, "-"}); }

// The bar codes zbarimg finds on the first page rendered at `dpi`. zbar reports equal
// symbols of one image once, so the page is cut into `bands` equal horizontal strips
// (one per copy of a form) and each strip is scanned on its own, in order from the top.
inline QStringList barcodes(const QString& pdf, int bands = 1, int dpi = 300) {
    QTemporaryDir dir;
    const QString base = dir.filePath("page");
    bool ok = false;
    runTool("pdftoppm", {"-png", "-r", QString::number(dpi), "-singlefile", pdf, base}, &ok);
    if (!ok) return {};
    const QImage page(base + ".png");
    if (page.isNull()) return {};
    QStringList found;
    const int h = page.height() / bands;
    for (int i = 0; i < bands; ++i) {
        const QString strip = dir.filePath(QString("strip%1.png").arg(i));
        page.copy(0, i * h, page.width(), h).save(strip);
        found += runTool("zbarimg", {"--raw", "-q", strip}).split('\n', Qt::SkipEmptyParts);
    }
    return found;
}

}  // namespace pdfcheck
