#include <QAction>
#include <QDialogButtonBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include "app/startup.h"

// The print preview of the slip and the other dialogs that come from Qt itself (print, file,
// standard buttons) speak Spanish like the rest of the program.
class TraduccionesTest : public QObject {
    Q_OBJECT

    static QStringList textosDeLaVistaPrevia() {
        QPrintPreviewDialog preview;
        QStringList out;
        for (QToolBar* barra : preview.findChildren<QToolBar*>())
            for (QAction* a : barra->actions())
                if (!a->isSeparator()) out << a->text();
        return out;
    }

private slots:
    void windowsGetTheirTahoma() {
        QTemporaryDir carpeta;  // no fonts of its own: the system's or Debian's fonts-wine
        QVERIFY(cargarFuenteTahoma(carpeta.path()));
        QCOMPARE(QFontInfo(QFont("Tahoma", 8)).family(), QString("Tahoma"));
    }

    void qtDialogsSpeakSpanish() {
        // An empty program folder: the texts come from Qt's own translations folder.
        QTemporaryDir carpeta;
        QVERIFY(cargarTraduccionesQt(carpeta.path()));

        const QStringList textos = textosDeLaVistaPrevia();
        QVERIFY2(textos.contains(QStringLiteral("Imprimir")), qPrintable(textos.join(" | ")));
        QVERIFY2(!textos.contains(QStringLiteral("Print")), qPrintable(textos.join(" | ")));

        QDialogButtonBox botones(QDialogButtonBox::Cancel);
        QCOMPARE(botones.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    }
};

QTEST_MAIN(TraduccionesTest)
#include "traducciones_test.moc"
