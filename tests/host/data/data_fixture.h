#pragma once

#include "tests/support/db_context.h"

#include "host/data/provider_registry.h"
#include "host/data/remote_connection.h"

#include <QString>

namespace varnel::test {

// A novelty table shaped like the payroll's (fixed-width contract, date-times, a default), a
// log table whose id the database assigns, and the political-division tables; plus a remote
// connection to the in-process data server with two providers over the novelty table.
class DataFixture : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const bool lite = backend() == Backend::Sqlite;
        const QString fixed = lite ? QStringLiteral(" COLLATE RTRIM") : QString();
        const auto dt = [&](const char* column) {
            return lite ? QStringLiteral("%1 DATETIME CHECK (%1 IS NULL OR datetime(%1) IS %1)")
                              .arg(QLatin1String(column))
                        : QStringLiteral("%1 TIMESTAMP").arg(QLatin1String(column));
        };
        ctx().exec(QStringLiteral(
                       "CREATE TABLE nm_noved ("
                       " cod_empr SMALLINT NOT NULL, cod_empl DOUBLE PRECISION NOT NULL,"
                       " nro_cont CHAR(12)%1 NOT NULL, cod_conc SMALLINT NOT NULL,"
                       " sec_conc SMALLINT NOT NULL, %2 NOT NULL, %3, can_nove DOUBLE PRECISION,"
                       " obs_erva VARCHAR(255), act_usua CHAR(8)%1 DEFAULT 'SYS',"
                       " PRIMARY KEY (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc))")
                       .arg(fixed, dt("fec_pago"), dt("fec_real")));
        ctx().exec(lite ? QStringLiteral(
                              "CREATE TABLE gn_dloge (rmt_erro INTEGER PRIMARY KEY AUTOINCREMENT,"
                              " cod_empr SMALLINT NOT NULL, txt_erro TEXT)")
                        : QStringLiteral("CREATE TABLE gn_dloge (rmt_erro SERIAL PRIMARY KEY,"
                                         " cod_empr SMALLINT NOT NULL, txt_erro TEXT)"));
        ctx().exec(QStringLiteral(
            "CREATE TABLE gn_paise (cod_pais SMALLINT PRIMARY KEY, nom_pais VARCHAR(40))"));
        ctx().exec(QStringLiteral(
            "CREATE TABLE gn_divip (cod_pais SMALLINT, cod_dpto SMALLINT, cod_mpio SMALLINT,"
            " cod_loca INTEGER, nom_mpio VARCHAR(30))"));

        ProviderDef noved;
        noved.name = QStringLiteral("DtsPTestNoved");
        noved.statement = QStringLiteral(
            "select * from nm_noved where cod_empr = :pcodempr order by cod_empl, sec_conc");
        noved.mainTable = QStringLiteral("NM_NOVED");
        noved.keyFields = QStringList{"cod_empr", "cod_empl", "nro_cont", "cod_conc", "sec_conc"};
        ProviderRegistry::instance().add(noved);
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
        const QString stamp = backend() == Backend::Sqlite ? QStringLiteral("'%1'")
                                                           : QStringLiteral("TIMESTAMP '%1'");
        ctx().exec(
            QStringLiteral(
                "INSERT INTO nm_noved (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc, fec_pago,"
                " can_nove, obs_erva) VALUES (1, %1, '%2', 10, %3, %4, %5, 'Docentes - Asignatura "
                "MAT')")
                .arg(empl)
                .arg(QLatin1String(cont))
                .arg(secConc)
                .arg(stamp.arg(QLatin1String(fecPago)))
                .arg(QLatin1String(canNove)));
    }

    RemoteConnection conn;
};

} // namespace varnel::test
