/*
 * Builds the process form over a freshly installed demo school and gives the tests short ways to
 * set its inputs, choose teachers and read the results. The two data modules are created first and
 * handed to the form by reference, so TearDown destroys the form before them. Login globals are
 * filled before any of the three is constructed and reset after they are gone.
 */
#pragma once

// The process form on the demo school, with both data modules, as the module's load builds it.

#include "engine/dtm_nmdphdn.h"
#include "gnlibre/dtm_gnlibre.h"
#include "host/core/application.h"
#include "host/core/scripted_messages.h"
#include "host/core/ugnproce.h"
#include "host/data/client_dataset.h"
#include "host/data/local_dataset.h"
#include "host/framework/qbe_control.h"
#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"
#include "process/frm_nmdphdn.h"
#include "resources/demo/demo_company.h"
#include "resources/schema_installer.h"
#include "tests/support/db_context.h"
#include "tests/support/demo_login.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include <memory>

namespace varnel::test {

constexpr int kDemoYear = 2024;

class ProcessFormTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skipped or failed database setup leaves the three pointers empty; TearDown can still
        // reset them.
        if (IsSkipped() || HasFatalFailure())
            return;
        installDemoSchool(ctx(), kDemoYear);
        loginToTestDatabase(ctx());
        Ugnproce::gStCodiUsua = QStringLiteral("ADMIN");
        Ugnproce::gInSessionID = 77;
        module = std::make_unique<TDtmNmDphdn>();
        library = std::make_unique<TDtmGnLibre>();
        form.reset(TFrmFormaProcesos::create<TFrmNmDphdn>(*module, *library));
    }
    void TearDown() override {
        form.reset();
        library.reset();
        module.reset();
        Ugnproce::resetLoginGlobals();
        application().setTag(0);
        DbTest::TearDown();
    }

    // The box holds text, so the date is written in the format that dateToStr uses.
    void setDate(int y, int m, int d) { form->EdtFecProc->setText(dateToStr(encodeDate(y, m, d))); }
    // The month the run's tests take: the demo's 31 May, four weeks.
    void setRunMonth() {
        setDate(kDemoYear, 5, 31);
        form->CBxNroSema->setCurrentText(QStringLiteral("4"));
    }
    // The selection dialog's click without a screen: every teacher, or those of one code.
    void selectTeachers(const QString& codEmpl = QString()) {
        // Old criteria are cleared first, otherwise a choice of one teacher would still narrow the
        // next selection. A code that matches nobody opens an empty list.
        form->VLDBQbe1->clearCriteria();
        if (!codEmpl.isEmpty())
            form->VLDBQbe1->setCriterion(QStringLiteral("COD_EMPL"), QStringLiteral("="), codEmpl);
        form->VLDBQbe1->executeScripted();
    }
    int scalar(const QString& sql) { return ctx().scalar(sql).toInt(); }
    // Moves the dataset's own cursor and leaves it at the end.
    QStringList logEntries() {
        QStringList out;
        LocalDataset& list = library->CdsRptErrores;
        for (list.first(); !list.eof(); list.next())
            out << list.fieldByName(QStringLiteral("TXT_ERRO")).asString();
        return out;
    }

    std::unique_ptr<TDtmNmDphdn> module;
    std::unique_ptr<TDtmGnLibre> library;
    std::unique_ptr<TFrmNmDphdn> form;
};

} // namespace varnel::test
