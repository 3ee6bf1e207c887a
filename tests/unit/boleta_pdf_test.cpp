#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/pdfcheck.h"
#include "report/report.h"
#include "boletas/boleta_reporte.h"
#include "reglas/boleta.h"

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "boleta_pdf_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

}  // namespace

// The delivered "boleta.rep" renders every field of the slip where a person reads it,
// and each of its copies carries a bar code a scanner reads back as `barra`.
TEST(BoletaTemplate, ShowsTheSixFieldsAndScansBackInEveryCopy) {
    ensureApp();
    report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    const QLocale argentina(QLocale::Spanish, QLocale::Argentina);
    const boleta::Boleta cases[] = {
        boleta::desdeEnvio("COOPERATIVA DE TRABAJO EL TRIGO LTDA", "30712345679", "0324", db::Money::parse("1234.5"),
                           argentina),
        boleta::desdeVentana("COOP SUR", "20111222333", "12/2023", db::Money::parse("999999.99"), argentina),
        boleta::desdeEnvio("COOP NEGATIVA", "30712345679", "0724", db::Money::parse("-15.25"), argentina),
    };
    for (const boleta::Boleta& b : cases) {
        SCOPED_TRACE(b.barra.toStdString());
        QTemporaryDir dir;
        const QString pdf = dir.filePath("boleta.pdf");
        ASSERT_TRUE(report::renderPdf("boleta.rep", boleta::reportData(b), pdf)) << report::lastError().toStdString();

        const QString text = pdfcheck::text(pdf);
        for (const QString& field : {b.razon, b.cuit, b.periodo, b.vence, b.importe, b.barra})
            EXPECT_GE(text.count(field), 3) << field.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains("NORVALIA"));

        EXPECT_EQ(pdfcheck::barcodes(pdf, 3), QStringList({b.barra, b.barra, b.barra}));
    }
    report::setTemplateFolder(QString());
}

// Above 999.999,99 the bar code's six whole digits would state another deposit (3.021.326,48
// read as 302.132,48): the slip carries no bar code a scanner could read, and says why in
// every copy; 999.999,99 is the largest that still carries one, read back exactly.
TEST(BoletaTemplate, AmountsBeyondTheBarCodeGetANoticeAndNoBarCode) {
    ensureApp();
    report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    const QLocale argentina(QLocale::Spanish, QLocale::Argentina);
    struct Case {
        const char* amount;
        const char* shown;
        QStringList codes;
    };
    const Case cases[] = {
        {"999999.99", "999.999,99", QStringList(3, "3071234567910/202699999999")},
        {"1000000", "1.000.000,00", {}},
        {"3021326.48", "3.021.326,48", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        for (const boleta::Boleta& b :
             {boleta::desdeEnvio("COOP", "30712345679", "1026", db::Money::parse(c.amount), argentina),
              boleta::desdeVentana("COOP", "30712345679", "10/2026", db::Money::parse(c.amount), argentina)}) {
            QTemporaryDir dir;
            const QString pdf = dir.filePath("boleta.pdf");
            ASSERT_TRUE(report::renderPdf("boleta.rep", boleta::reportData(b), pdf))
                << report::lastError().toStdString();
            const QString text = pdfcheck::text(pdf);
            EXPECT_EQ(text.count(c.shown), 3) << text.toStdString();
            EXPECT_EQ(text.count("15/11/2026"), 3);
            QStringList codes = c.codes;
            if (b.periodo == "10/2026") codes.replaceInStrings("10/2026", "102026");
            EXPECT_EQ(pdfcheck::barcodes(pdf, 3), codes);
            EXPECT_EQ(text.count(QString::fromUtf8("no lleva código de barras")), codes.isEmpty() ? 3 : 0)
                << text.toStdString();
        }
    }
    report::setTemplateFolder(QString());
}

// The company name may take all of its 50 characters, in the widest capitals: the slip
// still shows it whole, inside the form's border (x = 200 mm), in every copy.
TEST(BoletaTemplate, LongestCompanyNameStaysInsideTheForm) {
    ensureApp();
    report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    const QString razon = QString("MW").repeated(25);
    const boleta::Boleta b = boleta::desdeEnvio(razon, "30712345679", "0324", db::Money::parse("1234.5"),
                                                QLocale(QLocale::Spanish, QLocale::Argentina));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("boleta.pdf");
    ASSERT_TRUE(report::renderPdf("boleta.rep", boleta::reportData(b), pdf)) << report::lastError().toStdString();

    const QString boxes = pdfcheck::runTool("pdftotext", {"-bbox", pdf, "-"});
    const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    const double borderPt = 200.0 / 25.4 * 72.0;
    int found = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3) != razon) continue;
        ++found;
        EXPECT_LT(m.captured(2).toDouble(), borderPt) << "the name runs past the border";
    }
    EXPECT_EQ(found, 3) << boxes.toStdString();
    report::setTemplateFolder(QString());
}
