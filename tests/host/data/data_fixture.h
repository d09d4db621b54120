#pragma once

#include "tests/support/db_context.h"

#include "host/data/dataset.h"
#include "host/data/field.h"
#include "resources/schema_installer.h"

#include "host/data/provider_registry.h"
#include "host/data/remote_connection.h"

#include "host/runtime/date_time.h"

#include <QSqlDatabase>
#include <QString>

namespace varnel::test {

// The payroll schema as `varnel db init` installs it, and a remote connection to the
// in-process data server with providers over the novelty table.
class DataFixture : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlDatabase db = ctx().db();
        installSchema(db, ctx().driver());

        ProviderDef noved;
        noved.name = QStringLiteral("DtsPTestNoved");
        noved.statement = QStringLiteral(
            "select * from nm_noved where cod_empr = :pcodempr order by cod_empl, sec_conc");
        noved.mainTable = QStringLiteral("NM_NOVED");
        noved.keyFields = QStringList{"cod_empr", "cod_empl", "nro_cont", "cod_conc", "sec_conc"};
        ProviderRegistry::instance().add(noved);
        ProviderDef byKey = noved; // the process's lookup of one novelty, opened by position
        byKey.name = QStringLiteral("DtsPTestNovedKey");
        byKey.statement = QStringLiteral(
            "select * from nm_noved where cod_empr = :pcodempr and cod_empl = :pcodempl and"
            " nro_cont = :pnrocont and cod_conc = :pcodconc and fec_pago = :pfecproc and"
            " cod_ccos = :pcodccos and obs_erva = :pcodasig");
        ProviderRegistry::instance().add(byKey);
        ProviderDef readOnly = noved;
        readOnly.name = QStringLiteral("DtsPTestReadOnly");
        readOnly.mainTable.clear();
        ProviderRegistry::instance().add(readOnly);

        conn.setObjectName(QStringLiteral("DCOMCnction"));
        conn.setServerName(QStringLiteral("VNmDphdn.VNmDphdnDmr"));
        conn.setLoginParams(ctx().settings());
    }

    void TearDown() override {
        conn.close();
        DbTest::TearDown();
    }

    // One novelty row written by the test's own connection.
    void insertNovelty(double empl, const char* cont, int secConc, const char* fecPago,
                       const char* canNove = "NULL") {
        ctx().exec(
            QStringLiteral(
                "INSERT INTO nm_noved (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc, fec_pago,"
                " tip_nove, can_nove, val_tota, sal_nove, obs_erva, act_usua, act_hora, act_esta)"
                " VALUES (1, %1, '%2', 10, %3, %4, 'V', %5, 0, 0, 'Docentes - Asignatura MAT',"
                " 'TEST', %4, 'A')")
                .arg(empl)
                .arg(QLatin1String(cont))
                .arg(secConc)
                .arg(ctx().dateTimeLiteral(QLatin1String(fecPago)))
                .arg(QLatin1String(canNove)));
    }

    // Gives a novelty row being appended the columns the table requires and the test left
    // unset (kind, totals, audit columns), where the dataset has them.
    static void completeNovelty(Dataset& ds) {
        const auto fill = [&](const char* name, const Variant& value) {
            Field* f = ds.findField(QString::fromLatin1(name));
            if (f && f->isNull())
                f->setValue(value);
        };
        fill("tip_nove", Variant(QStringLiteral("V")));
        fill("val_tota", Variant(0.0));
        fill("sal_nove", Variant(0.0));
        fill("act_usua", Variant(QStringLiteral("TEST")));
        fill("act_hora", Variant::fromDate(encodeDate(2024, 1, 2)));
        fill("act_esta", Variant(QStringLiteral("A")));
    }

    RemoteConnection conn;
};

} // namespace varnel::test
