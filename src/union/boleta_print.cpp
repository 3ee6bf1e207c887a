/*
 * Prints a period's deposit slip and marks it printed. imprimirBoleta uses the transaction it is
 * given, or one of its own on DataModule1->ibd1. It reads the company's name and CUIT, takes the
 * amount from the argument or from "enviado", and builds the slip. imprimirYMarcar then runs the
 * report. Only when the report succeeds does it set "impresion" = 1 and commit. Otherwise the
 * transaction is deactivated and nothing is marked.
 */
#include "union/boleta_print.h"

#include <memory>

#include "core/modulo_database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "report/report.h"
#include "union/boleta.h"

QString faltaEmpresaTexto() {
    return QStringLiteral(
        "Faltan los datos generales de la cooperativa.\nPuede hacerlo desde el menu general - datos cooperativa");
}

bool imprimirYMarcar(QWidget* parent, db::Transaction& tr, const boleta::Boleta& b, const QString& periodo) {
    // When report::run returns false, the transaction is deactivated without the mark or a commit.
    if (!report::run(parent, QStringLiteral("boleta.rep"), QStringLiteral("Impresion Boleta"), boleta::reportData(b))) {
        tr.setActive(false);
        return false;
    }
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("update \"enviado\" set \"impresion\" = 1 where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    st.close();
    tr.commit();
    return true;
}

bool imprimirBoleta(QWidget* parent, const QString& periodo, std::optional<db::Money> importe,
                    db::Transaction* transaction) {
    // `own` keeps a transaction created here alive until return. A transaction passed in by the
    // caller is never owned.
    std::unique_ptr<db::Transaction> own;
    if (!transaction) {
        own = std::make_unique<db::Transaction>(DataModule1->ibd1);
        transaction = own.get();
    }
    db::Transaction& tr = *transaction;
    db::RollbackOnExit fin(tr);
    tr.setActive(true);
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"empresa\""));
    st.execute();
    if (st.recordCount() == 0) {
        // A slip without the company's CUIT would carry a bar code no bank can read.
        st.close();
        // Deactivates the transaction before showing the message, so no transaction stays open
        // while the message is on screen.
        tr.setActive(false);
        modal::message(parent, faltaEmpresaTexto());
        return false;
    }
    const QString razon = st.field(QStringLiteral("nombre")).asString();
    const QString cuit = st.field(QStringLiteral("cuit")).asString();
    st.close();

    // When no amount is given and the period has no row in "enviado", the slip is built with a
    // default-constructed Money.
    db::Money amount;
    if (importe) {
        amount = *importe;
    } else {
        st.setSql(QStringLiteral("select \"importe\" from \"enviado\" where \"periodo\" = :p"));
        st.setString(QStringLiteral("p"), periodo);
        st.execute();
        if (st.recordCount() > 0) amount = st.field(QStringLiteral("importe")).asMoney();
        st.close();
    }

    // The same period string is used both to build the slip and for the printed mark.
    return imprimirYMarcar(parent, tr, boleta::desdeEnvio(razon, cuit, periodo, amount), periodo);
}
