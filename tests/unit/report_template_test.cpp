/*
 * These tests cover the report layer. parseTemplate turns a line-based template into a page size,
 * queries, copies and drawn elements. prepare fills each element's {alias.field}, {:param} and
 * {copy} references from a Data once per copy, moving it down by that copy's offset. code128Bars
 * lays out bar rectangles inside a box. renderPdf reads a template from the folder given to
 * setTemplateFolder, writes a PDF and reports failures through lastError(); rendering tests set
 * that folder and clear it at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>

#include "support/modo.h"
#include "support/pdfcheck.h"
#include "report/barcode.h"
#include "report/renderer.h"
#include "report/report.h"
#include "report/reporttemplate.h"

using namespace report;

namespace {

// Only one QGuiApplication may exist, so it is made on the first call and then reused. argc and
// argv are static because Qt keeps references to them.
QGuiApplication* app() {
    static int argc = 1;
    static char name[] = "report_template_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return a;
}

// Returns the parse error's message, or an empty string when the text parses, so callers can
// search it for a line number and reason.
std::string errorOf(const QString& text) {
    try {
        parseTemplate(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// Alias BB has a single row, read through {BB.field}, and kod is read through {:kod}.
Data slipData() {
    Data d;
    d.aliases.insert("BB", {QVariantMap{{"razon", "COOP"}, {"barra", "123/45"}}});
    d.params.insert("kod", "20-12345678-9");
    return d;
}

}  // namespace

TEST(ReportTemplate, ReadsEveryInstruction) {
    // page, query, copy and font lines make no elements, which leaves four. "font" sets the style
    // for the elements after it: words after the size and style words form the family. The later
    // "font 8" resets size and weight but keeps that family.
    const Template t = parseTemplate(
        "# comment\n"
        "page 100 50\n"
        "query L select * from \"legajos\" where \"cuil\" = :kod\n"
        "copy 0 Empresa\n"
        "copy 25 Banco\n"
        "font 12 bold italic DejaVu Serif\n"
        "text 1 2 30 5 right Nombre: {BB.razon}\n"
        "font 8\n"
        "barcode 5 10 40 12 {BB.barra}\n"
        "line 0 20 100 20 0.5\n"
        "box 1 1 98 48\n");
    EXPECT_EQ(t.pageSize, QSizeF(100, 50));
    ASSERT_EQ(t.queries.size(), 1);
    EXPECT_EQ(t.queries[0].alias, "L");
    EXPECT_EQ(t.queries[0].sql, "select * from \"legajos\" where \"cuil\" = :kod");
    ASSERT_EQ(t.copies.size(), 2);
    EXPECT_EQ(t.copies[1].offsetY, 25);
    EXPECT_EQ(t.copies[1].label, "Banco");
    ASSERT_EQ(t.elements.size(), 4);
    const Element& text = t.elements[0];
    EXPECT_EQ(text.kind, Element::Kind::Text);
    EXPECT_EQ(text.align, Qt::AlignRight);
    EXPECT_EQ(text.fontFamily, "DejaVu Serif");
    EXPECT_EQ(text.fontSize, 12);
    EXPECT_TRUE(text.bold && text.italic);
    EXPECT_EQ(text.text, "Nombre: {BB.razon}");
    EXPECT_EQ(text.line, 7);
    const Element& bar = t.elements[1];
    EXPECT_EQ(bar.kind, Element::Kind::Barcode);
    EXPECT_EQ(bar.fontFamily, "DejaVu Serif");  // family kept, size and weight reset
    EXPECT_FALSE(bar.bold);
    EXPECT_EQ(QRectF(bar.x, bar.y, bar.w, bar.h), QRectF(5, 10, 40, 12));
    // The fifth number of a line instruction is its pen width.
    EXPECT_EQ(t.elements[2].penWidth, 0.5);
    EXPECT_EQ(t.elements[3].kind, Element::Kind::Box);
}

TEST(ReportTemplate, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"page 10 10\nimage 1 2 3 4 x\n", "linea 2: instruccion desconocida \"image\""},
        {"text 1 2 x 4 left hola\n", "linea 1: numero invalido \"x\""},
        {"\n\ntext 1 2 3 4 middle hola\n", "linea 3: alineacion invalida \"middle\""},
        {"barcode 1 2 3\n", "linea 1: barcode"},
        {"query L\n", "linea 1: query"},
        {"page 210\n", "linea 1: page"},
    };
    for (const Case& c : cases) EXPECT_NE(errorOf(c.text).find(c.expected), std::string::npos) << c.text;
}

TEST(ReportPrepare, SubstitutesReferencesOncePerCopy) {
    app();
    const Template t = parseTemplate(
        "copy 0 Empresa\ncopy 100 Banco\n"
        "text 0 10 50 5 left {copy}: {BB.razon} ({:kod}) {BB.RAZON}\n"
        "line 0 5 10 5\n");
    // Two copies of two elements give four items, grouped by copy: 0 and 1 for Empresa, 2 and 3
    // for Banco. Field names match regardless of case, so {BB.RAZON} reads razon.
    const PreparedReport r = prepare(t, slipData());
    ASSERT_EQ(r.items.size(), 4);
    EXPECT_EQ(r.items[0].text, "Empresa: COOP (20-12345678-9) COOP");
    EXPECT_EQ(r.items[2].text, "Banco: COOP (20-12345678-9) COOP");
    // The Banco copy's offset of 100 moves the text from y 10 to 110. The line "0 5 10 5" keeps
    // its second end's y in h, so both y and h become 105.
    EXPECT_EQ(r.items[2].element.y, 110);
    EXPECT_EQ(r.items[3].element.y, 105);  // both ends of a line move with the copy
    EXPECT_EQ(r.items[3].element.h, 105);
}

// A field missing from the alias, an unknown alias, a missing parameter and a reference with
// neither alias nor colon all throw rather than print empty.
TEST(ReportPrepare, UnknownReferencesStopTheReport) {
    app();
    const char* texts[] = {
        "text 0 0 5 5 left {BB.nada}",
        "text 0 0 5 5 left {XX.razon}",
        "text 0 0 5 5 left {:falta}",
        "text 0 0 5 5 left {razon}",
    };
    for (const char* text : texts) EXPECT_THROW(prepare(parseTemplate(text), slipData()), std::runtime_error) << text;
}

TEST(ReportPrepare, DatesPrintAsDayMonthYearAndDayZeroEmpty) {
    EXPECT_EQ(displayText(QDate(2024, 3, 15)), "15/03/2024");
    // 1899-12-30 counts as no date and prints empty, as a null QVariant does. Trailing spaces of
    // text are dropped.
    EXPECT_EQ(displayText(QDate(1899, 12, 30)), "");
    EXPECT_EQ(displayText(QVariant()), "");
    EXPECT_EQ(displayText(QString("ABC   ")), "ABC");
}

TEST(ReportBarcode, BarsStayInsideTheirBoxAndBadDataIsRefused) {
    const QRectF box(10, 20, 100, 15);
    const QList<QRectF> bars = code128Bars("30712345679032024/00123450", box);
    ASSERT_GT(bars.size(), 20);
    double left = 1e9, right = -1e9;
    for (const QRectF& b : bars) {
        // The box is widened by 0.001 on each side to allow for rounding in the bar positions.
        EXPECT_TRUE(box.adjusted(-1e-3, -1e-3, 1e-3, 1e-3).contains(b)) << b.x() << "," << b.y();
        left = std::min(left, b.left());
        right = std::max(right, b.right());
    }
    // The quiet zones keep the bars off both edges of the box.
    EXPECT_GT(left, box.left() + 1);
    EXPECT_LT(right, box.right() - 1);
    // Code 128 cannot carry characters outside Latin-1.
    EXPECT_THROW(code128Bars(QString::fromUtf8("\u4e2d"), box), std::runtime_error);
}

TEST(ReportRender, MissingTemplateFailsWithItsPath) {
    app();
    QTemporaryDir dir;
    setTemplateFolder(dir.path());
    EXPECT_FALSE(renderPdf("nada.rep", Data{}, dir.filePath("x.pdf")));
    // The error carries the full path inside the template folder, and no PDF is created.
    EXPECT_TRUE(lastError().contains(QDir(dir.path()).filePath("nada.rep"))) << lastError().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));
    setTemplateFolder(QString());
}

TEST(ReportRender, PdfShowsTextAndAScannableBarCode) {
    app();
    QTemporaryDir dir;
    QFile f(dir.filePath("prueba.rep"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "page 150 60\n"
        "font 11 bold\n"
        "text 10 5 130 8 left Cooperativa {BB.razon}\n"
        "barcode 10 20 110 20 {BB.barra}\n"
        "text 10 42 110 6 center {BB.barra}\n"
        "box 5 2 140 56\n");
    f.close();
    setTemplateFolder(dir.path());
    const QString pdf = dir.filePath("prueba.pdf");
    ASSERT_TRUE(renderPdf("prueba.rep", slipData(), pdf)) << lastError().toStdString();
    const QString text = pdfcheck::text(pdf);
    EXPECT_TRUE(text.contains("Cooperativa COOP")) << text.toStdString();
    EXPECT_TRUE(text.contains("123/45")) << text.toStdString();
    // pdfcheck reads the text back and decodes the bar code from the PDF, so the code must carry
    // exactly the field's value.
    EXPECT_EQ(pdfcheck::barcodes(pdf), QStringList{"123/45"});
    setTemplateFolder(QString());
}

// Every PDF holds personal data: the report's and the drawn page's files are their owner's
// alone whatever the umask, also when they replace a file that others could read; a file that
// cannot be written is reported and nothing is left of it.
TEST(ReportRender, PdfFilesAreTheOwnersOnly) {
    app();
    // Under umask 022 a new file would get 0644, so the later 0600 has to come from the writers
    // themselves. The old umask is restored at the end.
    const mode_t umaskAntes = ::umask(022);
    QTemporaryDir dir;
    QFile f(dir.filePath("prueba.rep"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("page 100 50\ntext 10 5 80 8 left Cooperativa {BB.razon}\n");
    f.close();
    setTemplateFolder(dir.path());
    // Both ways of writing a PDF are checked: renderPdf from a template, and paintPdf with a
    // drawing callback.
    const std::pair<const char*, std::function<bool(const QString&)>> escritores[] = {
        {"plantilla", [](const QString& pdf) { return renderPdf("prueba.rep", slipData(), pdf); }},
        {"dibujo", [](const QString& pdf) {
             return paintPdf(pdf, "Resumen", QSizeF(100, 50),
                             [](QPainter& p, const QRectF& page) { p.drawRect(page.adjusted(10, 10, -10, -10)); });
         }}};
    for (const auto& [nombre, escribir] : escritores) {
        for (const bool existia : {false, true}) {
            const QString pdf = dir.filePath(QString("%1-%2.pdf").arg(nombre).arg(existia));
            // A file made here under umask 022 starts at 0644. Replacing it must still narrow the
            // mode to 0600.
            if (existia) {
                QFile viejo(pdf);
                ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
                viejo.write("un archivo anterior, mas largo que nada");
                viejo.close();
                ASSERT_EQ(modo(pdf), 0644u);
            }
            ASSERT_TRUE(escribir(pdf)) << nombre << ": " << lastError().toStdString();
            EXPECT_EQ(modo(pdf), 0600u) << nombre << (existia ? ", replacing a file" : ", new");
            QFile leido(pdf);
            ASSERT_TRUE(leido.open(QIODevice::ReadOnly));
            // The "%PDF-" header shows the new document replaced the old text at the start of the
            // file.
            EXPECT_EQ(leido.read(5), QByteArray("%PDF-")) << nombre;
        }
        // A path inside a folder that does not exist cannot be written. The writer must return
        // false, name the path in lastError() and leave no file behind.
        const QString imposible = dir.filePath("no-existe/x.pdf");
        EXPECT_FALSE(escribir(imposible)) << nombre;
        EXPECT_TRUE(lastError().contains(imposible)) << lastError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(imposible));
    }
    setTemplateFolder(QString());
    ::umask(umaskAntes);
}
