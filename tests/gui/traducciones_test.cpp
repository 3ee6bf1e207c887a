#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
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

    // Qt's Spanish file dialog says "fichero"; the program says "archivo" everywhere.
    void fileDialogsSayArchivo() {
        QTemporaryDir carpeta;
        QVERIFY(cargarTraduccionesQt(carpeta.path()));
        QFileDialog dialogo(nullptr, QStringLiteral("Guardar PDF"), carpeta.path(), QStringLiteral("PDF (*.pdf)"));
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        QStringList textos;
        for (QLabel* l : dialogo.findChildren<QLabel*>()) textos << l->text();
        QVERIFY2(textos.join('|').contains(QStringLiteral("Nombre de archivo")), qPrintable(textos.join('|')));
        QVERIFY2(textos.join('|').contains(QStringLiteral("Archivos de tipo")), qPrintable(textos.join('|')));
        QVERIFY2(!textos.join('|').contains(QStringLiteral("ichero")), qPrintable(textos.join('|')));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
                 QString::fromUtf8("El archivo %1 ya existe.\n¿Desea reemplazarlo?"));
    }
};

QTEST_MAIN(TraduccionesTest)
#include "traducciones_test.moc"
