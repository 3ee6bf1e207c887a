#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/pdfcheck.h"
#include "report/report.h"
#include "union/boleta.h"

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
        boleta::desdeEnvio("COOPERATIVA DE TRABAJO EL TRIGO LTDA", "30712345679", "0324",
                           db::Money::parse("1234.5"), argentina),
        boleta::desdeVentana("COOP SUR", "20111222333", "12/2023", db::Money::parse("1234567.89"), argentina),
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
    const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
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
