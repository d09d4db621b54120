#pragma once

#include "engine/dtm_nmdphdn.h"
#include "engine/process_inputs.h"

#include "host/core/application.h"
#include "host/data/client_dataset.h"
#include "host/data/data_server.h"
#include "host/data/local_dataset.h"
#include "host/data/remote_connection.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"
#include "host/runtime/format_settings.h"
#include "resources/schema_installer.h"
#include "tests/resources/schema_fixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <memory>
#include <ostream>

namespace varnel::test {

// The process form as the engine sees it: plain values a test sets.
struct FakeInputs : ProcessInputs {
    QString date;
    QString weeks = QStringLiteral("4");
    bool validate = false;
    bool subsidy = false;
    TDateTime payment = 0;
    QString caption;

    QString processDateText() const override { return date; }
    QString weeksText() const override { return weeks; }
    bool validateWeeks() const override { return validate; }
    bool payTransportSubsidy() const override { return subsidy; }
    TDateTime paymentDate() const override { return payment; }
    void setRecordCountCaption(const QString& text) override { caption = text; }
};

// A fresh database with the schema, the module on a connection to it, and the steps of the
// process run that surround the engine.
class EngineTest : public SchemaDbTest {
protected:
    void prepare() override {
        installSchema(m_db, ctx().driver());
        conn.setObjectName(QStringLiteral("DCOMCnction"));
        conn.setServerName(QString::fromLatin1(DataServer::kClassName));
        conn.setLoginParams(ctx().settings());
        module = std::make_unique<TDtmNmDphdn>();
        module->setConnection(&conn);
        module->setInputs(&inputs);
        module->gStDriver = ctx().driver();
        module->gStCodUsua = QStringLiteral("PRUEBA");
        application().setTag(1);
    }

    void TearDown() override {
        module.reset();
        conn.close();
        application().setTag(0);
        SchemaDbTest::TearDown();
    }

    const SqlDialect& dialect() { return SqlDialect::forDriver(ctx().driver()); }
    QVariant day(int y, int m, int d) { return dialect().bindDateTime(encodeDate(y, m, d)); }

    void exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << "\n"
                                    << sql.toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
    }

    // Each row as its cells joined by "|": numbers as numbers, dates as ISO dates, texts
    // without trailing blanks, nulls empty.
    QStringList rowTexts(const QString& sql, const QVariantList& values = {}) {
        QStringList out;
        for (const QVariantList& r : rows(sql, values)) {
            QStringList cells;
            for (const QVariant& v : r) {
                const auto sqliteDate =
                    v.typeId() == QMetaType::QString && v.toString().size() == 19
                        ? tryFromSqliteText(v.toString())
                        : std::nullopt;
                if (v.isNull())
                    cells << QString();
                else if (v.typeId() == QMetaType::QDateTime || sqliteDate)
                    cells << toQDate(dialect().readDateTime(v)).toString(Qt::ISODate);
                else if (v.typeId() == QMetaType::QString)
                    cells << v.toString().trimmed();
                else
                    cells << QString::number(v.toDouble(), 'g', 15);
            }
            out << cells.join(u'|');
        }
        return out;
    }

    // The novelties of a company as comparable text: key, quantity, value, percentage,
    // observation and state, in key order.
    QStringList novelties(int company = 1) {
        return rowTexts(QStringLiteral("SELECT cod_empl, nro_cont, cod_conc, sec_conc, fec_pago, "
                                       "cod_ccos, can_nove, val_cuot, num_cuot, obs_erva, est_nove "
                                       "FROM NM_NOVED WHERE cod_empr = ? ORDER BY cod_empl, "
                                       "nro_cont, cod_conc, sec_conc"),
                        {company});
    }

    void setProcessDate(int y, int m, int d) {
        inputs.date = dateToStr(encodeDate(y, m, d));
        inputs.payment = encodeDate(y, m, d);
    }

    // What the process run does around the engine for the teacher the list stands on:
    // payment date, contract, the activity check, the check of an assignment that ended before
    // the month, the subsidy steps and NovedadDocente.
    // Answers the engine's error message, or "" when it went through.
    QString processCurrentTeacher() {
        const TDateTime P = strToDateTime(inputs.date);
        const Field& end = module->QryNmDhodo->fieldByName(QStringLiteral("FEC_VENC"));
        inputs.payment = !end.isNull() && end.asDateTime() < P ? end.asDateTime() : P;
        SClientDataSet& contract = *module->QryNmContr;
        contract.close();
        contract.paramByName(QStringLiteral("PSM_COD_EMPR"))
            .setAsSmallInt(application().companyCode());
        contract.paramByName(QStringLiteral("PFL_COD_EMPL"))
            .setAsFloat(module->QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat());
        contract.paramByName(QStringLiteral("PST_NRO_CONT"))
            .setAsString(module->QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString());
        contract.open();
        const QString state = contract.fieldByName(QStringLiteral("IND_ACTI")).asString();
        if (state == QLatin1String("I") || state == QLatin1String("R"))
            return QStringLiteral("El Empleado no se encuentra activo");
        if (const QString ended = module->assignmentEndedBeforeTheMonth(); !ended.isEmpty())
            return ended;
        QString error;
        try {
            module->BorrarSubsidioTransporte();
            module->NovedadDocente();
        } catch (const Exception& e) {
            error = e.message();
        }
        if (inputs.subsidy)
            module->GrabarSubsidioTransporte();
        return error;
    }

    // The whole list, as a run walks it, after opening the month's weeks and the company's
    // subsidy concept. Answers the messages by employee.
    QStringList runAll() {
        const TDateTime P = strToDate(inputs.date);
        if (inputs.validate) {
            SClientDataSet& weeks = *module->QryNmSemhn;
            weeks.close();
            weeks.paramByName(QStringLiteral("PSM_COD_EMPR"))
                .setAsSmallInt(application().companyCode());
            weeks.paramByName(QStringLiteral("PSM_ANO_PERI")).setAsSmallInt(decodeDate(P).year);
            weeks.paramByName(QStringLiteral("PSM_MES_PERI")).setAsSmallInt(decodeDate(P).month);
            weeks.open();
        }
        SClientDataSet& parco = *module->QryNmParco;
        parco.close();
        parco.paramByName(QStringLiteral("PSM_COD_EMPR"))
            .setAsSmallInt(application().companyCode());
        parco.open();
        module->QryNmDhodo->close();
        module->QryNmDhodo->open();
        module->CdsSubTran->emptyDataSet();
        QStringList log;
        for (module->QryNmDhodo->first(); !module->QryNmDhodo->eof(); module->QryNmDhodo->next()) {
            const QString error = processCurrentTeacher();
            if (!error.isEmpty())
                log << QStringLiteral("%1: %2")
                           .arg(module->QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL"))
                                    .asFloat(),
                                0, 'f', 0)
                           .arg(error);
        }
        return log;
    }

    uint64_t statements() { return conn.appServer().statementCount(); }

    FakeInputs inputs;
    RemoteConnection conn;
    std::unique_ptr<TDtmNmDphdn> module;
};

} // namespace varnel::test
