// The automatic backup at exit with a database of 5,000 employees and 120 stored periods:
// the tool alone, the automatic backup (window, checks, rename, rotation), and the whole
// "Salir" after a change, which must take no longer than the backup it waits for.
// Prints the figures; it asserts nothing about time.
//
//   backup_bench [employees=5000] [stored periods=120]
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <cstdio>

#include "backup/gbak.h"
#include "backup/backup_automatico.h"
#include "app/menu.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "medir.h"
#include "modal/modal.h"
#include "support/testapp.h"

namespace {

void write(const QString& sql) {
    db::Transaction tr(DataModule1->ibd1);
    db::Statement st(DataModule1->ibd1, tr);
    st.setSql(sql);
    st.execute();
    tr.commit();
}

// Employees and `periods` periods of one line per employee, written inside the engine.
void seed(int employees, int periods) {
    write("insert into \"empresa\" values ('30712345678', 'COOP', 'CALLE 1', 'CAB', '1', 'a@b.c')");
    write(
        QString("execute block as declare \"i\" integer = 0; begin while (\"i\" < %1) do begin "
                "insert into \"legajos\" (\"cuil\", \"nombre\", \"afiliado\", \"motivo_baja\") values "
                "('20' || lpad(:\"i\", 9, '0'), 'EMPLEADO ' || :\"i\", mod(:\"i\", 2), -1); \"i\" = \"i\" + 1; end end")
            .arg(employees));
    write(QString(
              "execute block as declare \"p\" integer = 0; declare \"i\" integer; declare \"per\" varchar(4); begin "
              "while (\"p\" < %1) do begin \"per\" = lpad(mod(\"p\", 12) + 1, 2, '0') || lpad(\"p\" / 12, 2, '0'); "
              "\"i\" = 0; insert into \"enviado\" values (:\"per\", current_date, 1, 1, current_date, 1, 0); "
              "while (\"i\" < %2) do begin insert into \"liquidacion\" values (:\"per\", '20' || lpad(:\"i\", 9, '0'), "
              "100000 + :\"i\", 2000, 1500, 0, 0, 1); \"i\" = \"i\" + 1; end \"p\" = \"p\" + 1; end end")
              .arg(periods)
              .arg(employees));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int periods = argc > 2 ? std::atoi(argv[2]) : 120;
    TestApp app;
    modal::setResponder([](const modal::Request&) { return 1; });
    seed(employees, periods);
    const backup::BackupConfig config = backup::BackupConfig::fromSettings();
    std::printf("%d employees, %d periods: database %.1f MB\n", employees, periods,
                double(QFileInfo(app.localDb()).size()) / 1e6);

    QDir().mkpath(config.backupFolder);
    const QString plain = config.backupFolder + "/solo-gbak.fbk";
    const double tool = medir::segundos(
        [&] { backup::runGbak(config, backup::backupParameters(config.user, config.databaseFile, plain)); });
    std::printf("  gbak alone            %.2f s (backup %.1f MB)\n", tool, double(QFileInfo(plain).size()) / 1e6);

    automaticos::Resultado r;
    const double automatico = medir::segundos([&] { r = automaticos::hacer(config); });
    std::printf("  automatic backup      %.2f s%s\n", automatico, r.hecho ? "" : "  (failed)");

    QPointer<TFmenu> menu = new TFmenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    write("update \"legajos\" set \"nombre\" = 'CAMBIO' where \"cuil\" = '20000000000'");
    // The frame's close, and the backup inside it, run within the click.
    const double salir = medir::segundos([&] { menu->Salir1Click(); });
    std::printf("  \"Salir\" after a change %.2f s (%zu automatic backups)\n", salir,
                automaticos::listar(automaticos::carpeta(config), "30712345678").size());
    return 0;
}
