/*
 * Builds a working process form over a demo database, shared by the tests that need a live form.
 * The fixture installs the demo data, sets the login globals and registers a provider; the form's
 * client dataset refers to that provider by name and reaches it through the form's connection. The
 * form is made at the first call of form(), so a test can still change rows and login globals
 * before that. Provider, login globals and application tag are shared across the process, so
 * teardown clears them again.
 */
#pragma once

// A small process form on the demo database, for the tests of the base form and of the
// query-by-example control.

#include "host/core/application.h"
#include "host/core/ugnproce.h"
#include "host/framework/data_source.h"
#include "host/framework/process_form.h"
#include "host/framework/qbe_control.h"

#include "host/data/client_dataset.h"
#include "host/data/provider_registry.h"
#include "host/data/remote_connection.h"

#include "resources/demo/demo_company.h"
#include "resources/schema_installer.h"
#include "tests/support/db_context.h"
#include "tests/support/demo_login.h"

#include <QList>

namespace varnel::test {

// Selects thirteen columns, of which the form below declares eight as fields. A column used in a
// criterion or read back by a test must appear in both places.
inline const char* kTeacherStatement =
    "SELECT COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG, COD_CCOS, COD_TNOM, FEC_REIN, PER_ACAD, "
    "FEC_VENC, COD_CADO, HOR_SEMA, SUE_BASI, IND_ACTI FROM NM_DHODO";

class TestForm : public TFrmFormaProcesos {
public:
    TestForm() {
        setObjectName(QStringLiteral("FrmPrueba"));
        DCOMCnction->setServerName(QStringLiteral("VNmDphdn.VNmDphdnDmr"));
        QryNmDhodo = new SClientDataSet(this);
        QryNmDhodo->setObjectName(QStringLiteral("QryNmDhodo"));
        // Must equal the name that SetUp registers in the provider registry.
        QryNmDhodo->setProviderName(QStringLiteral("DtsPNmDhodo"));
        QryNmDhodo->addField(QStringLiteral("COD_EMPR"), FieldType::SmallInt)
            .setDisplayLabel(QStringLiteral("Código Empresa"));
        QryNmDhodo->addField(QStringLiteral("COD_EMPL"), FieldType::Float)
            .setDisplayLabel(QStringLiteral("Identificación"));
        QryNmDhodo->addField(QStringLiteral("NRO_CONT"), FieldType::FixedChar, 12)
            .setDisplayLabel(QStringLiteral("Nro. Contrato"));
        QryNmDhodo->addField(QStringLiteral("COD_CARG"), FieldType::FixedChar, 6)
            .setDisplayLabel(QStringLiteral("Cargo"));
        QryNmDhodo->addField(QStringLiteral("COD_CCOS"), FieldType::SmallInt)
            .setDisplayLabel(QStringLiteral("Centro de Costo"));
        QryNmDhodo->addField(QStringLiteral("FEC_VENC"), FieldType::DateTime)
            .setDisplayLabel(QStringLiteral("Fecha Vencimiento"));
        QryNmDhodo->addField(QStringLiteral("HOR_SEMA"), FieldType::SmallInt)
            .setDisplayLabel(QStringLiteral("Horas Semanales"));
        QryNmDhodo->addField(QStringLiteral("IND_ACTI"), FieldType::FixedChar, 1)
            .setDisplayLabel(QStringLiteral("Ind. Actividad"));
        // Has no column in the statement above.
        QryNmDhodo->addCalculatedField(QStringLiteral("DtfNmbEmpleado"), FieldType::String, 25);
    }

    // Connection, query control and data source get their dataset before the base runs, because
    // the base's creation step already selects a company and fires the change handler.
    void FormCreate(QObject* Sender) override {
        QryNmDhodo->setRemoteServer(DCOMCnction);
        VLDBQbe1->SetDataset(QryNmDhodo);
        DtsFrm->setDataSet(QryNmDhodo);
        TFrmFormaProcesos::FormCreate(Sender);
    }

    void cmbEmpresaChange(QObject* Sender) override {
        // The base goes first because it sets the tag: choosing company 2 then appends 2, not the
        // company before it.
        TFrmFormaProcesos::cmbEmpresaChange(Sender);
        companyChanges.append(application().tag());
    }

    SClientDataSet* QryNmDhodo;
    QList<int> companyChanges; // the tag as each change saw it
};

// The demo company on a fresh database, the login globals pointing at it, and the teacher
// list's provider as the process data module publishes it.
class DemoFormTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        installDemoSchool(ctx());
        loginToTestDatabase(ctx());
        ProviderRegistry::instance().add(
            {QStringLiteral("DtsPNmDhodo"),
             QString::fromLatin1(kTeacherStatement),
             QStringLiteral("NM_DHODO"),
             {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")},
             true});
    }
    // GoogleTest calls this after a skipped SetUp too; m_form is then null and the delete does
    // nothing. The form goes first, while its provider and database still exist.
    void TearDown() override {
        delete m_form;
        ProviderRegistry::instance().remove(QStringLiteral("DtsPNmDhodo"));
        Ugnproce::resetLoginGlobals();
        application().setTag(0);
        DbTest::TearDown();
    }

    // If creation throws, m_form stays null and teardown has nothing to delete.
    TestForm& form() {
        if (!m_form)
            m_form = TFrmFormaProcesos::create<TestForm>();
        return *m_form;
    }
    int count(const QString& where) {
        return ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM NM_DHODO WHERE ") + where).toInt();
    }
    // COD_EMPL of every row of the teacher list, in order.
    QList<double> listed() {
        QList<double> ids;
        auto* q = form().QryNmDhodo;
        // Starts from the first row wherever the cursor was, and leaves the dataset at its end.
        for (q->first(); !q->eof(); q->next())
            ids.append(q->fieldByName(QStringLiteral("COD_EMPL")).asFloat());
        return ids;
    }

    TestForm* m_form = nullptr;
};

} // namespace varnel::test
