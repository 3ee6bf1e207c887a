// A folder of payroll files routed to local companies: routing, the single import's checks,
// the one question about periods already saved, and one unit of work per company.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "reglas/cuil.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "oficina/carpeta_importa.h"
#include "support/empresas_generadas.h"
#include "support/testdb.h"

using oficina::ArchivoDeCarpeta;
using oficina::VistaCarpeta;

// Readable texts in failure reports.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Carpeta : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::initEmbedded();
        ASSERT_TRUE(QDir().mkpath(tmp.filePath("archivos")));
        for (int k = 0; k < 3; ++k) {
            generadas::Empresa g = generadas::generar(k, 4);
            const QString dir = tmp.filePath(QStringLiteral("empresa%1").arg(k));
            ASSERT_TRUE(QDir().mkpath(dir));
            const QString base = testdb::createLocalDatabase(dir, true);
            generadas::cargar(base, g);
            lista.push_back({base, g.cuit, g.nombre, {}, {}});
            generadas_.push_back(g);
        }
    }
    QDir archivos() const { return QDir(tmp.filePath("archivos")); }
    QString base(int k) const { return lista[size_t(k)].base; }
    VistaCarpeta preparar(const QString& periodo = QStringLiteral("0324")) {
        const auto v = oficina::prepararCarpeta(oficina::archivosDeCarpeta(archivos().path()), lista, periodo);
        EXPECT_TRUE(v.has_value());
        return v.value_or(VistaCarpeta{});
    }
    const ArchivoDeCarpeta& del(const VistaCarpeta& v, const QString& ruta) {
        for (const ArchivoDeCarpeta& a : v.archivos)
            if (a.ruta == ruta) return a;
        throw std::logic_error("file not in the preview");
    }
    int lineas(int k, const QString& periodo) {
        return testdb::count(base(k), "liquidacion", QStringLiteral("\"periodo\" = '%1'").arg(periodo));
    }

    QTemporaryDir tmp;
    std::vector<empresas::Empresa> lista;
    std::vector<generadas::Empresa> generadas_;
};

// Each kind of file reaches its company by the CUIT it carries: the LSD header, or the name of
// an F.931 or CSV file; a file that names no sure CUIT, or an unknown one, goes nowhere.
TEST_F(Carpeta, EachFileGoesToTheCompanyOfItsCuit) {
    const generadas::Empresa &a = generadas_[0], &b = generadas_[1], &c = generadas_[2];
    const QString lsd = generadas::escribirLsd(archivos(), a, "202403");
    const QString f931 = generadas::escribirF931(archivos(), b.cuit, b.empleados);
    const QString csv = archivos().filePath("sueldos " + c.cuit + ".csv");
    QByteArray texto = "CUIL;Sueldo\r\n";
    for (const archivos::Empleado& e : c.empleados)
        texto += e.cuil.toLatin1() + ";" + QByteArray::number(e.centavos / 100) + "\r\n";
    ASSERT_TRUE(generadas::escribir(csv, texto));
    // The LSD header wins over a name that carries another company's CUIT.
    const QString lsdNombreAjeno = archivos().filePath("de " + c.cuit + ".txt");
    ASSERT_TRUE(
        generadas::escribir(lsdNombreAjeno, archivos::unir(archivos::lineasLsd(a.cuit, "202402", "SJ", a.empleados))));
    const QString dosCuits = archivos().filePath("F931 " + a.cuit + " " + b.cuit + ".txt");
    ASSERT_TRUE(generadas::escribir(dosCuits, archivos::unir(archivos::lineasF931(a.empleados))));
    const QString sinCuit = archivos().filePath("f931.txt");
    ASSERT_TRUE(generadas::escribir(sinCuit, archivos::unir(archivos::lineasF931(a.empleados))));
    const generadas::Empresa ajena = generadas::generar(50, 2);
    const QString desconocida = generadas::escribirLsd(archivos(), ajena, "202403");

    const VistaCarpeta v = preparar();
    ASSERT_EQ(v.archivos.size(), 7u);
    struct Caso {
        QString ruta;
        int empresa;
        QString periodo;
        QStringList problemas;
    } casos[] = {
        {lsd, 0, "0324", {}},
        {lsdNombreAjeno, 0, "0224", {}},
        {f931, 1, "0324", {}},
        {csv, 2, "0324", {}},
        {dosCuits, -1, "", {"El archivo no dice de que empresa es: ni su encabezado ni su nombre tienen un CUIT."}},
        {sinCuit, -1, "", {"El archivo no dice de que empresa es: ni su encabezado ni su nombre tienen un CUIT."}},
        {desconocida, -1, "", {"El CUIT " + cuil::toShown(ajena.cuit) + " no es de ninguna empresa de la lista."}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.ruta.toStdString());
        const ArchivoDeCarpeta& x = del(v, caso.ruta);
        EXPECT_EQ(x.empresa, caso.empresa);
        EXPECT_EQ(x.periodo, caso.periodo);
        EXPECT_EQ(x.problemas, caso.problemas);
        if (caso.empresa < 0) continue;
        const generadas::Empresa& g = generadas_[size_t(caso.empresa)];
        EXPECT_EQ(x.razonSocial, g.nombre);
        EXPECT_EQ(x.empleados, g.empleados.size());
        EXPECT_EQ(x.lineas.size(), size_t(g.empleados.size()));
    }
    EXPECT_TRUE(del(v, desconocida).cuitDesconocido());
    EXPECT_FALSE(del(v, sinCuit).cuitDesconocido());
    // The CSV gives whole pesos; the others the cents the files carry.
    EXPECT_EQ(del(v, lsd).totalSueldos, db::Decimal(db::Money::fromUnits(a.totalCentavos() * 100)));
    EXPECT_EQ(del(v, f931).totalSueldos, db::Decimal(db::Money::fromUnits(b.totalCentavos() * 100)));
}

// The files are checked by the single import itself: its refusals come back word for word,
// also the one about a file of another CUIT (the list names the company by a CUIT its
// database no longer holds) and the one about a missing concept.
TEST_F(Carpeta, TheSingleImportsChecksAndMessages) {
    const generadas::Empresa &a = generadas_[0], &b = generadas_[1], &c = generadas_[2];
    const QString cuenta = generadas::escribirLsd(archivos(), a, "202403", 7);
    testdb::exec(base(1), "update \"empresa\" set \"cuit\" = '20111111112'");
    const QString otroCuit = generadas::escribirLsd(archivos(), b, "202403");
    testdb::exec(base(2), "delete from \"conceptos\" where \"codigo\" = 5935");
    const QString sinConcepto = generadas::escribirLsd(archivos(), c, "202403");

    const VistaCarpeta v = preparar();
    EXPECT_EQ(del(v, cuenta).problemas,
              QStringList{QStringLiteral("El encabezado anuncia 7 registros 04 y el archivo tiene 4.")});
    EXPECT_EQ(del(v, otroCuit).problemas,
              QStringList{QStringLiteral("El archivo es del CUIT %1 y el de la empresa es 20-11111111-2.")
                              .arg(cuil::toShown(b.cuit))});
    EXPECT_EQ(del(v, sinConcepto).problemas,
              QStringList{QStringLiteral("No existe el concepto 5935 en la tabla de conceptos. Carguelo para poder "
                                         "calcular las retenciones.")});
    const oficina::ResultadoCarpeta r = oficina::aplicarCarpeta(v, lista, QDate(2024, 4, 10), {});
    EXPECT_EQ(r.grabados, 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(testdb::count(base(k), "liquidacion"), 0);
}

// A file naming one company whose lines are another's employees applies nothing: none of
// those CUILs reaches the company it names.
TEST_F(Carpeta, AnotherCompanysEmployeesNeverReachTheCompanyTheFileNames) {
    const generadas::Empresa &a = generadas_[0], &b = generadas_[1];
    const QString ajeno = generadas::escribirF931(archivos(), a.cuit, b.empleados);
    const VistaCarpeta v = preparar();
    EXPECT_EQ(del(v, ajeno).problemas,
              QStringList{QStringLiteral("Ningun sueldo del archivo es de un legajo activo de la empresa.")});
    EXPECT_TRUE(del(v, ajeno).avisos.contains(QStringLiteral("No se aplicaran (4)")));
    oficina::aplicarCarpeta(v, lista, QDate(2024, 4, 10), {});
    for (const QString& c : b.cuils()) {
        EXPECT_EQ(testdb::count(base(0), "liquidacion", "\"cuil\" = '" + c + "'"), 0);
        EXPECT_EQ(testdb::count(base(0), "legajos", "\"cuil\" = '" + c + "'"), 0);
    }
}

// What "Aplicar" saves is the worksheet's period: every active employee a line, a member's
// cuota sindical at 2 % and everybody's contribution at 1.5 %, the deposit in "enviado".
TEST_F(Carpeta, ApplyingSavesThePeriodAsTheWorksheetWould) {
    const generadas::Empresa& a = generadas_[0];
    generadas::escribirLsd(archivos(), a, "202403");
    const VistaCarpeta v = preparar();
    std::vector<QString> avisados;
    const oficina::ResultadoCarpeta r = oficina::aplicarCarpeta(
        v, lista, QDate(2024, 4, 10), {},
        [&](const empresas::Empresa& e, const QString& periodo) { avisados.push_back(e.cuit + "/" + periodo); });
    EXPECT_EQ(r.grabados, 1);
    EXPECT_EQ(r.resultado, QStringList{"Grabado"});
    EXPECT_EQ(avisados, std::vector<QString>{a.cuit + "/0324"});
    ASSERT_EQ(lineas(0, "0324"), a.empleados.size());
    for (int j = 0; j < a.empleados.size(); ++j) {
        const archivos::Empleado& e = a.empleados[j];
        const bool afiliado = j % 2 == 0;
        const db::Money sueldo = db::Money::fromUnits(e.centavos * 100);
        const QString fila = testdb::scalar(
            base(0),
            "select cast(\"sueldo\" as varchar(20)) || '/' || cast(\"cuota_sindical\" as varchar(20)) || '/' "
            "|| cast(\"contribucion_solidaria\" as varchar(20)) from \"liquidacion\" where \"cuil\" = '" +
                e.cuil + "'");
        const auto cuatro = [](qint64 diezmilesimos) {
            return QString::number(diezmilesimos / 10000) + "." +
                   QStringLiteral("%1").arg(diezmilesimos % 10000, 4, 10, QLatin1Char('0'));
        };
        // 1.5 % of a salary in cents is a multiple of half a ten-thousandth: a half goes to even.
        const qint64 triple = e.centavos * 3, mitad = triple / 2;
        const qint64 contribucion = triple % 2 == 0 || mitad % 2 == 0 ? mitad : mitad + 1;
        EXPECT_EQ(fila,
                  cuatro(sueldo.units()) + "/" + cuatro(afiliado ? e.centavos * 2 : 0) + "/" + cuatro(contribucion))
            << j;
    }
    EXPECT_EQ(testdb::scalar(base(0),
                             "select \"enviado\" || '/' || \"fecha_liq\" from \"enviado\" where \"periodo\" = '0324'"),
              "0/2024-04-10");
    // The deposit: each column's sum rounded to cents, then added (the Total box).
    EXPECT_EQ(testdb::scalar(base(0),
                             "select count(*) from \"enviado\" where \"importe\" = (select "
                             "cast(sum(\"cuota_sindical\") as numeric(18,2)) + "
                             "cast(sum(\"contribucion_solidaria\") as numeric(18,2)) from \"liquidacion\")"),
              "1");
    EXPECT_NE(testdb::scalar(base(0), "select \"importe\" from \"enviado\""), "0.0000");
}

// Periods already there are asked about once, for the whole selection; the answer decides
// which companies get their period replaced. A period saved after the preview is left alone.
TEST_F(Carpeta, PeriodsAlreadySavedAreAskedOnceForTheWholeSelection) {
    for (int k = 0; k < 3; ++k) generadas::escribirLsd(archivos(), generadas_[size_t(k)], "202403");
    const auto guardadoAntes = [&](int k, int enviado) {
        testdb::exec(
            base(k),
            QStringLiteral("insert into \"enviado\" values ('0324', '2024-04-01', 1, %1, null, 0, 0)").arg(enviado));
    };
    struct Caso {
        const char* nombre;
        std::function<std::set<int>(const std::vector<int>&)> respuesta;
        std::vector<bool> reemplazadas;  // companies 0 and 1 were saved before; 2 was not
    } casos[] = {
        {"reemplazar todos",
         [](const std::vector<int>& ya) { return std::set<int>(ya.begin(), ya.end()); },
         {true, true}},
        {"omitir todos", [](const std::vector<int>&) { return std::set<int>(); }, {false, false}},
        {"elegir el segundo", [](const std::vector<int>& ya) { return std::set<int>{ya[1]}; }, {false, true}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        for (int k = 0; k < 3; ++k) {
            testdb::exec(base(k), "delete from \"liquidacion\"; delete from \"enviado\"");
        }
        guardadoAntes(0, 0);
        guardadoAntes(1, 1);
        const VistaCarpeta v = preparar();
        int preguntas = 0;
        std::vector<int> preguntadas;
        const oficina::ResultadoCarpeta r =
            oficina::aplicarCarpeta(v, lista, QDate(2024, 4, 10), [&](const VistaCarpeta&, const std::vector<int>& ya) {
                ++preguntas;
                preguntadas = ya;
                return caso.respuesta(ya);
            });
        EXPECT_EQ(preguntas, 1);
        ASSERT_EQ(preguntadas.size(), 2u);
        EXPECT_EQ(v.archivos[size_t(preguntadas[0])].empresa, 0);
        EXPECT_EQ(v.archivos[size_t(preguntadas[1])].empresa, 1);
        EXPECT_EQ(v.archivos[size_t(preguntadas[0])].yaGuardado, std::optional<bool>(false));
        EXPECT_EQ(v.archivos[size_t(preguntadas[1])].yaGuardado, std::optional<bool>(true));
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(lineas(k, "0324"), caso.reemplazadas[size_t(k)] ? generadas_[size_t(k)].empleados.size() : 0)
                << k;
        EXPECT_EQ(lineas(2, "0324"), generadas_[2].empleados.size());
        EXPECT_EQ(r.grabados, 1 + int(caso.reemplazadas[0]) + int(caso.reemplazadas[1]));
    }

    // Saved by someone else between the preview and "Aplicar": kept, and said so.
    for (int k = 0; k < 3; ++k) testdb::exec(base(k), "delete from \"liquidacion\"; delete from \"enviado\"");
    const VistaCarpeta v = preparar();
    EXPECT_TRUE(v.yaGuardados().empty());
    guardadoAntes(2, 1);
    const oficina::ResultadoCarpeta r = oficina::aplicarCarpeta(v, lista, QDate(2024, 4, 10), {});
    EXPECT_EQ(lineas(2, "0324"), 0);
    EXPECT_TRUE(r.resultado.contains("No se grabo: el periodo ya estaba liquidado y enviado."));
    EXPECT_EQ(r.grabados, 2);
}

// A company ends with all its files or none: when its second period (by file name) fails to
// save, its first is not kept either, and the other companies are saved all the same. Two files of one
// period of one company are both left out.
TEST_F(Carpeta, OneUnitOfWorkPerCompany) {
    const generadas::Empresa &a = generadas_[0], &b = generadas_[1];
    generadas::escribirLsd(archivos(), a, "202403");
    generadas::escribirLsd(archivos(), a, "202402");
    generadas::escribirLsd(archivos(), b, "202403");
    {
        testdb::exec(base(0), "create exception \"no_marzo\" 'marzo rechazado'");
        db::Database d;
        d.setDatabaseName(base(0));
        d.setParams({"user_name=sysdba"});
        d.open();
        db::Transaction tr(d);
        db::Statement st(d, tr);
        st.setSql(
            "create trigger \"tf\" for \"enviado\" before insert as begin if (new.\"periodo\" = '0324') then "
            "exception \"no_marzo\"; end");
        st.execute();
        tr.commit();
    }
    const VistaCarpeta v = preparar();
    const oficina::ResultadoCarpeta r = oficina::aplicarCarpeta(v, lista, QDate(2024, 4, 10), {});
    EXPECT_EQ(testdb::count(base(0), "liquidacion"), 0);
    EXPECT_EQ(testdb::count(base(0), "enviado"), 0);
    EXPECT_EQ(lineas(1, "0324"), b.empleados.size());
    EXPECT_EQ(r.grabados, 1);
    EXPECT_EQ(r.empresasGrabadas, 1);
    int fallidos = 0;
    for (const QString& s : r.resultado)
        if (s.startsWith("No se grabo: ") && s.contains("marzo rechazado")) ++fallidos;
    EXPECT_EQ(fallidos, 2);

    // The same month twice for one company: neither file is taken.
    generadas::escribirF931(archivos(), b.cuit, b.empleados);
    const VistaCarpeta dos = preparar();
    int repetidos = 0;
    for (const ArchivoDeCarpeta& x : dos.archivos)
        if (x.empresa == 1) {
            EXPECT_FALSE(x.aplicable());
            repetidos += x.problemas.filter("trae el mismo periodo de esta empresa").size();
        }
    EXPECT_EQ(repetidos, 2);
}

// The report names every file with what the preview said and what became of it.
TEST_F(Carpeta, TheReportListsEveryFileAndItsOutcome) {
    const QString bien = generadas::escribirLsd(archivos(), generadas_[0], "202403");
    const QString mal = generadas::escribirLsd(archivos(), generadas_[1], "202403", 9);
    const VistaCarpeta v = preparar();
    const oficina::ResultadoCarpeta r = oficina::aplicarCarpeta(v, lista, QDate(2024, 4, 10), {});
    const QString informe = oficina::informeCarpeta(v, &r);
    const qsizetype enBien = informe.indexOf("Archivo: " + bien), enMal = informe.indexOf("Archivo: " + mal);
    ASSERT_GE(enBien, 0);
    ASSERT_GE(enMal, 0);
    const QString bloqueBien = informe.mid(enBien, enMal > enBien ? enMal - enBien : -1);
    const QString bloqueMal = informe.mid(enMal, enBien > enMal ? enBien - enMal : -1);
    EXPECT_TRUE(bloqueBien.contains("Periodo: 03/2024 - Empleados: 4 - Total de sueldos: "));
    EXPECT_TRUE(bloqueBien.contains("Resultado: Grabado"));
    EXPECT_TRUE(bloqueMal.contains("Problema: El encabezado anuncia 9 registros 04 y el archivo tiene 4."));
    EXPECT_TRUE(bloqueMal.contains("Resultado: No se aplica: "));
}

}  // namespace
