/*
 * Implements the folder-import window. The user picks a folder or some files; cargar then runs
 * prepararCarpeta into vista_, and mostrar fills the table and decides which buttons are enabled.
 * AplicarClick runs aplicarCarpeta once, with elegirReemplazos as the chooser. The stored
 * resultado_ keeps Aplicar disabled until the next load clears it. CrearClick adds a company to
 * empresas_ and reloads the same paths, so every file is routed again.
 */
#include "oficina/carpeta_ventana.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/CustomMsgBox.h"
#include "reglas/cuil.h"
#include "plataforma/archivo_privado.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "settlement/importa_sueldos.h"
#include "widgets/atajos.h"
#include "widgets/botonera.h"

namespace {

// Returns the previous month as "mmaa". For example, 2024-01-15 gives the first of January 2024,
// minus one month is December 2023, so the result is "1223". Both parts are zero-padded to two
// digits.
QString periodoAnteriorA(const QDate& hoy) {
    const QDate mes = QDate(hoy.year(), hoy.month(), 1).addMonths(-1);
    return QStringLiteral("%1%2")
        .arg(mes.month(), 2, 10, QLatin1Char('0'))
        .arg(mes.year() % 100, 2, 10, QLatin1Char('0'));
}

const QString kTitulo = QStringLiteral("Importar carpeta");

}  // namespace

TFimportaCarpeta::TFimportaCarpeta(std::vector<empresas::Empresa> todas, CrearEmpresa crear, AlCambiar alCambiar,
                                   QWidget* parent, const QDate& hoy)
    : QWidget(parent),
      empresas_(std::move(todas)),
      crear_(std::move(crear)),
      alCambiar_(std::move(alCambiar)),
      hoy_(hoy) {
    setObjectName(QStringLiteral("FimportaCarpeta"));
    setWindowTitle(QStringLiteral("Importar carpeta de sueldos"));
    // Salir calls close, so with this attribute the window deletes itself when the user leaves.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    periodo = new QLineEdit(periodoAnteriorA(hoy_), this);
    periodo->setObjectName(QStringLiteral("periodo"));
    // The mask requires four digits. The text is passed to prepararCarpeta as typed, with no check
    // that it is a valid month.
    periodo->setInputMask(QStringLiteral("9999"));
    auto* etiqueta = new QLabel(QStringLiteral("&Periodo de los archivos que no lo traen (mmaa):"), this);
    etiqueta->setBuddy(periodo);

    tabla = new QTableWidget(0, cColumnas, this);
    tabla->setObjectName(QStringLiteral("tabla"));
    tabla->setAccessibleName(QStringLiteral("Archivos"));
    tabla->setHorizontalHeaderLabels({QStringLiteral("Archivo"), QStringLiteral("Empresa"), QStringLiteral("Periodo"),
                                      QStringLiteral("Empleados"), QStringLiteral("Total sueldos"),
                                      QStringLiteral("Problemas")});
    widgets::listaDeLectura(tabla);
    tabla->horizontalHeader()->setStretchLastSection(true);
    // Keeps the detail pane in step with whichever row is current.
    connect(tabla, &QTableWidget::currentCellChanged, this, [this] { mostrarDetalle(); });

    detalle = new QPlainTextEdit(this);
    detalle->setObjectName(QStringLiteral("detalle"));
    detalle->setAccessibleName(QStringLiteral("Detalle del archivo"));
    detalle->setReadOnly(true);
    detalle->setLineWrapMode(QPlainTextEdit::NoWrap);

    const auto boton = [this](const QString& texto, const char* nombre) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nombre));
        return b;
    };
    Carpeta = boton(QStringLiteral("Elegir carpeta..."), "Carpeta");
    Archivos = boton(QStringLiteral("Elegir archivos..."), "Archivos");
    Aplicar = boton(QStringLiteral("Aplicar"), "Aplicar");
    Informe = boton(QStringLiteral("Guardar informe..."), "Informe");
    Crear = boton(QStringLiteral("Crear empresa"), "Crear");
    Salir = boton(QStringLiteral("Salir"), "Salir");
    widgets::atajo(this, Carpeta, QKeySequence(Qt::ALT | Qt::Key_C));
    widgets::atajo(this, Archivos, QKeySequence(Qt::ALT | Qt::Key_R));
    widgets::atajo(this, Aplicar, QKeySequence(Qt::ALT | Qt::Key_A));
    widgets::atajo(this, Informe, QKeySequence(Qt::ALT | Qt::Key_G));
    widgets::atajo(this, Crear, QKeySequence(Qt::ALT | Qt::Key_E));
    widgets::atajo(this, Salir, QKeySequence(Qt::ALT | Qt::Key_S));
    connect(Carpeta, &QPushButton::clicked, this, &TFimportaCarpeta::CarpetaClick);
    connect(Archivos, &QPushButton::clicked, this, &TFimportaCarpeta::ArchivosClick);
    connect(Aplicar, &QPushButton::clicked, this, &TFimportaCarpeta::AplicarClick);
    connect(Informe, &QPushButton::clicked, this, &TFimportaCarpeta::InformeClick);
    connect(Crear, &QPushButton::clicked, this, &TFimportaCarpeta::CrearClick);
    connect(Salir, &QPushButton::clicked, this, &QWidget::close);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(etiqueta);
    arriba->addWidget(periodo);
    arriba->addStretch();
    arriba->addWidget(Carpeta);
    arriba->addWidget(Archivos);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(Crear);
    abajo->addStretch();
    abajo->addWidget(Informe);
    abajo->addWidget(Aplicar);
    abajo->addWidget(Salir);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(arriba);
    todo->addWidget(tabla, 3);
    todo->addWidget(detalle, 2);
    todo->addLayout(abajo);
    resize(900, 520);
    // With no vista_ yet this shows an empty table, and Aplicar, Guardar informe and Crear empresa
    // stay disabled.
    mostrar();
}

void TFimportaCarpeta::CarpetaClick() {
    // Starts in the last folder used, or in the home folder before any pick. An empty answer means
    // the user cancelled, and nothing changes.
    const QString desde = !ultimaCarpeta_.isEmpty() ? ultimaCarpeta_ : QDir::homePath();
    const QString carpeta = modal::existingFolder(this, kTitulo, desde);
    if (carpeta.isEmpty()) return;
    ultimaCarpeta_ = carpeta;
    cargar(oficina::archivosDeCarpeta(carpeta));
}

void TFimportaCarpeta::ArchivosClick() {
    const QString desde = !ultimaCarpeta_.isEmpty() ? ultimaCarpeta_ : QDir::homePath();
    const QStringList rutas = modal::openFileNames(
        this, kTitulo, desde, QStringLiteral("Archivos de sueldos (*.txt *.csv);;Todos los archivos (*)"));
    if (rutas.isEmpty()) return;
    // The first file's folder becomes the starting point for the next pick.
    ultimaCarpeta_ = QFileInfo(rutas.first()).absolutePath();
    cargar(rutas);
}

// rutas_ is kept so CrearClick can reload the same files. Clearing resultado_ lets Aplicar run
// again on the new view.
void TFimportaCarpeta::cargar(const QStringList& rutas) {
    rutas_ = rutas;
    resultado_.reset();
    {
        // The window keeps painting between files; nothing can close it meanwhile.
        const modal::Anidado ocupado;
        // The callback always returns true, so loading is never stopped and vista_ always gets a
        // value. Excluding user input lets the window repaint while no click can arrive.
        vista_ = oficina::prepararCarpeta(rutas, empresas_, periodo->text(), [](int, int) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
    }
    mostrar();
    // Only a folder pick can reach this, because ArchivosClick returns early when no files were
    // chosen.
    if (rutas.isEmpty()) modal::message(this, QStringLiteral("La carpeta no tiene archivos."));
}

// Period, employee count and total are shown only for applicable files. The problem cell puts the
// outcome of Aplicar first, then problems, notices and the already-saved note.
void TFimportaCarpeta::mostrar() {
    const int n = vista_ ? int(vista_->archivos.size()) : 0;
    tabla->setRowCount(n);
    int aplicables = 0;
    bool desconocidas = false;
    for (int f = 0; f < n; ++f) {
        const oficina::ArchivoDeCarpeta& a = vista_->archivos[size_t(f)];
        QStringList celdas(cColumnas);
        celdas[cArchivo] = QFileInfo(a.ruta).fileName();
        celdas[cEmpresa] = a.empresa >= 0     ? QStringLiteral("%1 (%2)").arg(a.razonSocial, cuil::toShown(a.cuit))
                           : a.cuit.isEmpty() ? QString()
                                              : cuil::toShown(a.cuit);
        if (a.aplicable()) {
            ++aplicables;
            celdas[cPeriodo] = oficina::periodoVisible(a.periodo);
            celdas[cEmpleados] = QString::number(a.empleados);
            celdas[cTotal] = settlement::importeEnVista(a.totalSueldos);
        }
        QStringList problemas = a.problemas + a.avisos;
        if (a.yaGuardado)
            problemas << (*a.yaGuardado ? QStringLiteral("Periodo ya liquidado y enviado")
                                        : QStringLiteral("Periodo ya liquidado"));
        if (resultado_ && f < resultado_->resultado.size()) problemas.prepend(resultado_->resultado[f]);
        celdas[cProblemas] = problemas.join(QStringLiteral(" - "));
        for (int c = 0; c < cColumnas; ++c) {
            auto* item = new QTableWidgetItem(celdas[c]);
            if (c == cEmpleados || c == cTotal) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tabla->setItem(f, c, item);
        }
        desconocidas = desconocidas || a.cuitDesconocido();
    }
    tabla->resizeColumnsToContents();
    // Disabled once a result exists, so each load is applied at most once.
    Aplicar->setEnabled(aplicables > 0 && !resultado_);
    Informe->setEnabled(n > 0);
    Crear->setEnabled(desconocidas && crear_);
    // Selects the first row after a load so the detail pane is never blank while files are listed.
    if (n > 0 && tabla->currentRow() < 0) tabla->setCurrentCell(0, cArchivo);
    mostrarDetalle();
}

// Shows the file's problems, then the single import's preview. The pane is cleared when no valid
// row is current.
void TFimportaCarpeta::mostrarDetalle() {
    const int f = tabla->currentRow();
    if (!vista_ || f < 0 || f >= int(vista_->archivos.size())) {
        detalle->clear();
        return;
    }
    const oficina::ArchivoDeCarpeta& a = vista_->archivos[size_t(f)];
    QStringList texto = a.problemas;
    if (!a.detalle.isEmpty()) texto << a.detalle;
    detalle->setPlainText(texto.join(QLatin1Char('\n')));
}

std::set<int> TFimportaCarpeta::elegirReemplazos(const oficina::VistaCarpeta& vista, const std::vector<int>& ya) {
    int enviados = 0;
    // Dereferencing is sound here, because yaGuardados lists only files whose yaGuardado has a
    // value.
    for (int i : ya) enviados += *vista.archivos[size_t(i)].yaGuardado ? 1 : 0;
    const QString texto = QStringLiteral(
                              "%1 de las empresas ya tienen el periodo liquidado (%2 de ellas ya enviado).\n"
                              "¿Reemplazar la liquidacion anterior con la del archivo?")
                              .arg(ya.size())
                              .arg(enviados);
    const int r =
        MsgBox(QStringLiteral("Periodos ya liquidados"), texto, mtConfirmation,
               {QStringLiteral("Reemplazar todos"), QStringLiteral("Omitir todos"), QStringLiteral("Elegir...")}, 1);
    // Button 0 replaces every listed period and button 2 opens the list. Any other answer replaces
    // none.
    if (r == 0) return {ya.begin(), ya.end()};
    if (r != 2) return {};

    QDialog lista(this);
    lista.setObjectName(QStringLiteral("ElegirReemplazos"));
    lista.setWindowTitle(QStringLiteral("Periodos ya liquidados"));
    auto* items = new QListWidget(&lista);
    items->setObjectName(QStringLiteral("lista"));
    items->setAccessibleName(QStringLiteral("Periodos a reemplazar"));
    // Items are added in the order of ya, so item k stands for file ya[k]. Each starts unchecked.
    for (int i : ya) {
        const oficina::ArchivoDeCarpeta& a = vista.archivos[size_t(i)];
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 (%2) - %3 - %4")
                .arg(a.razonSocial, cuil::toShown(a.cuit), oficina::periodoVisible(a.periodo),
                     *a.yaGuardado ? QStringLiteral("liquidado y enviado") : QStringLiteral("liquidado")),
            items);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* botones = new QDialogButtonBox(&lista);
    botones->addButton(QStringLiteral("Reemplazar los marcados"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("Reemplazar"));
    botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("Cancelar"));
    connect(botones, &QDialogButtonBox::accepted, &lista, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, &lista, &QDialog::reject);
    auto* capas = new QVBoxLayout(&lista);
    capas->addWidget(new QLabel(QStringLiteral("Marque los periodos que se reemplazan:"), &lista));
    capas->addWidget(items);
    capas->addWidget(botones);
    std::set<int> elegidos;
    // Cancelling replaces none of the periods, but the application still goes ahead for the files
    // that are not skipped.
    if (modal::exec(&lista) != QDialog::Accepted) return elegidos;
    for (int k = 0; k < items->count(); ++k)
        if (items->item(k)->checkState() == Qt::Checked) elegidos.insert(ya[size_t(k)]);
    return elegidos;
}

void TFimportaCarpeta::AplicarClick() {
    // Guards against a second application of the same load.
    if (!vista_ || resultado_) return;
    {
        const modal::Anidado ocupado;
        resultado_ = oficina::aplicarCarpeta(
            *vista_, empresas_, hoy_,
            [this](const oficina::VistaCarpeta& v, const std::vector<int>& ya) { return elegirReemplazos(v, ya); },
            alCambiar_);
    }
    mostrar();
    modal::message(this, QStringLiteral("Se grabaron %1 archivos en %2 empresas.")
                             .arg(resultado_->grabados)
                             .arg(resultado_->empresasGrabadas));
}

void TFimportaCarpeta::InformeClick() {
    if (!vista_) return;
    const QString sugerido = QDir(!ultimaCarpeta_.isEmpty() ? ultimaCarpeta_ : QDir::homePath())
                                 .filePath(QStringLiteral("informe_importacion.txt"));
    const QString ruta = modal::saveFileName(this, QStringLiteral("Guardar informe"), sugerido,
                                             QStringLiteral("Texto (*.txt);;Todos los archivos (*)"));
    if (ruta.isEmpty()) return;
    try {
        // It names employees and their salaries: the owner's alone, as every such file.
        privado::EscrituraSegura salida(ruta);
        // The report is written as UTF-8 and includes the outcomes only after Aplicar has run.
        // Only a DbError is caught and shown.
        salida.escribir(oficina::informeCarpeta(*vista_, resultado_ ? &*resultado_ : nullptr).toUtf8());
        salida.confirmar();
    } catch (const db::DbError& e) {
        modal::error(this,
                     QStringLiteral("No se pudo guardar el informe en %1.\n%2").arg(ruta, db::textoParaUsuario(e)));
    }
}

void TFimportaCarpeta::CrearClick() {
    if (!vista_ || !crear_) return;
    const int f = tabla->currentRow();
    // The current row must be a file whose CUIT matched no company, because that CUIT is what
    // crear_ receives.
    if (f < 0 || f >= int(vista_->archivos.size()) || !vista_->archivos[size_t(f)].cuitDesconocido()) {
        modal::message(this, QStringLiteral("Elija en la lista un archivo de un CUIT que no es de ninguna empresa."));
        return;
    }
    const std::optional<empresas::Empresa> nueva = crear_(this, vista_->archivos[size_t(f)].cuit);
    if (!nueva) return;
    empresas_.push_back(*nueva);
    // Reloading routes every file again against the longer list and clears resultado_. Periods
    // saved by an earlier Aplicar then show up as already saved.
    cargar(rutas_);
}
