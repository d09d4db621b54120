/*
 * Checks ReConsultar, which assigns a list of values to a dataset's parameters and opens it again
 * unless it is already open with equal values. The first half needs no database: a probe makes the
 * call stop at the check for unassigned parameters, and the tests then read how the value was
 * converted. The second half counts the statements sent to a real database, to tell a skipped call
 * from one that ran. One shared story does this for a client dataset on a remote connection and
 * for a direct query.
 */
#include "gnlibre/requery.h"

#include "host/data/client_dataset.h"
#include "host/data/data_server.h"
#include "host/data/database.h"
#include "host/data/query.h"
#include "host/data/remote_connection.h"
#include "host/runtime/exception.h"

#include "tests/support/db_context.h"

#include <gtest/gtest.h>

#include <functional>

namespace varnel {
namespace {

using Values = std::vector<Variant>;

// ---- assignment of values to parameters (no database) ----

// The second parameter is never given a value, so every call stops at the check, before any
// open: what the first parameter holds then is the assignment alone.
struct Probe {
    SClientDataSet qry;
    explicit Probe(FieldType declared) {
        qry.setObjectName(QStringLiteral("QryProbe"));
        // The two parameters come from this text, PVALOR at index 0 and PFALTA at index 1, so it
        // has to be set before a parameter is touched.
        qry.setCommandText(QStringLiteral("select * from t where a = :PVALOR and b = :PFALTA"));
        qry.params()[0].setDataType(declared);
    }
    // Gives one value for two parameters. The resulting exception does not undo the assignment, so
    // the first parameter can be read afterwards.
    Variant assigned(const Variant& value) {
        try {
            GnRequery::ReConsultar(qry, {value});
        } catch (const Exception& e) {
            EXPECT_EQ(e.kind(), ErrorKind::UnassignedParameter) << e.what();
        }
        return qry.params()[0].value();
    }
};

struct AssignCase {
    const char* name;
    FieldType declared;
    Variant value;
    // Compared separately from the value, so a case also pins down the kind in which the parameter
    // holds it.
    VarType expectedType;
    Variant expected;
};

// Each value assigned to a parameter of its declared type comes out as the case says.
template <std::size_t N> void expectAssigned(const AssignCase (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new probe for each case, because a parameter keeps its value when a later one is not
        // assigned.
        Probe probe(c.declared);
        const Variant got = probe.assigned(c.value);
        EXPECT_EQ(got.type(), c.expectedType) << varTypeName(got.type()).toStdString();
        EXPECT_TRUE(got == c.expected) << got.toString().toStdString();
    }
}

TEST(ReConsultarAssign, ByDeclaredTypeOfParameter) {
    // The declared type decides the conversion, whatever kind the value has. 70000 as a small
    // integer becomes 70000 - 65536 = 4464. 45000.75 is 18:00 on day 45000: a date parameter keeps
    // 45000, a date-time one keeps the fraction. Where the declared type has no rule, the kind of
    // the value decides, as the last two cases show.
    const AssignCase cases[] = {
        {"number to string", FieldType::String, Variant(int32_t(42)), VarType::String,
         Variant("42")},
        {"number to fixed text", FieldType::FixedChar, Variant(int16_t(7)), VarType::String,
         Variant("7")},
        {"small integer keeps low 16 bits", FieldType::SmallInt, Variant(int32_t(70000)),
         VarType::Int16, Variant(int16_t(4464))},
        {"small integer from text", FieldType::SmallInt, Variant("12"), VarType::Int16,
         Variant(int16_t(12))},
        {"integer from double", FieldType::Integer, Variant(7.0), VarType::Int32,
         Variant(int32_t(7))},
        {"word as integer", FieldType::Word, Variant(int64_t(5)), VarType::Int32,
         Variant(int32_t(5))},
        {"long word as integer", FieldType::LongWord, Variant(uint8_t(9)), VarType::Int32,
         Variant(int32_t(9))},
        {"short integer as integer", FieldType::ShortInt, Variant(int16_t(-3)), VarType::Int32,
         Variant(int32_t(-3))},
        {"byte as integer", FieldType::Byte, Variant("200"), VarType::Int32, Variant(int32_t(200))},
        {"float from integer", FieldType::Float, Variant(int32_t(3)), VarType::Double,
         Variant(3.0)},
        {"currency as float", FieldType::Currency, Variant::fromCurrency(2.5), VarType::Double,
         Variant(2.5)},
        {"single as float", FieldType::Single, Variant(int16_t(4)), VarType::Double, Variant(4.0)},
        {"date drops the time", FieldType::Date, Variant(45000.75), VarType::Date,
         Variant::fromDate(45000)},
        {"date-time keeps the time", FieldType::DateTime, Variant(45000.75), VarType::Date,
         Variant::fromDate(45000.75)},
        {"unknown type keeps a 32-bit value", FieldType::Unknown, Variant(int32_t(70000)),
         VarType::Int32, Variant(int32_t(70000))},
        {"type without rule goes by kind", FieldType::LargeInt, Variant(int16_t(70)),
         VarType::Int16, Variant(int16_t(70))},
    };
    expectAssigned(cases);
}

TEST(ReConsultarAssign, ByKindOfValueWhenTypeIsUnknown) {
    // 16-bit signed values keep their kind, the 8-bit and the unsigned ones become 32-bit
    // integers, and single and currency become doubles. A signed 64-bit value is left as it is, so
    // 5000000000, which would not fit in 32 bits, survives. The boolean case declares its type,
    // and that type does not convert the value.
    const AssignCase cases[] = {
        {"small integer", FieldType::Unknown, Variant(int16_t(-5)), VarType::Int16,
         Variant(int16_t(-5))},
        {"8-bit signed", FieldType::Unknown, Variant(int8_t(-8)), VarType::Int32,
         Variant(int32_t(-8))},
        {"8-bit unsigned", FieldType::Unknown, Variant(uint8_t(8)), VarType::Int32,
         Variant(int32_t(8))},
        {"16-bit unsigned", FieldType::Unknown, Variant(uint16_t(60000)), VarType::Int32,
         Variant(int32_t(60000))},
        {"32-bit unsigned", FieldType::Unknown, Variant(uint32_t(7)), VarType::Int32,
         Variant(int32_t(7))},
        {"64-bit unsigned is narrowed", FieldType::Unknown, Variant(uint64_t(9)), VarType::Int32,
         Variant(int32_t(9))},
        {"single", FieldType::Unknown, Variant(1.5f), VarType::Double, Variant(1.5)},
        {"currency", FieldType::Unknown, Variant::fromCurrency(3.25), VarType::Double,
         Variant(3.25)},
        {"date-time", FieldType::Unknown, Variant::fromDate(45000.5), VarType::Date,
         Variant::fromDate(45000.5)},
        {"text", FieldType::Unknown, Variant("abc"), VarType::String, Variant("abc")},
        {"64-bit signed stays unconverted", FieldType::Unknown, Variant(int64_t(5000000000LL)),
         VarType::Int64, Variant(int64_t(5000000000LL))},
        {"boolean stays as it is", FieldType::Boolean, Variant(true), VarType::Boolean,
         Variant(true)},
    };
    expectAssigned(cases);
}

TEST(ReConsultarAssign, EmptyAndNullValuesLeaveTheParameterAlone) {
    Probe probe(FieldType::Integer);
    // An earlier value has to be there, or leaving the parameter alone could not be told from
    // clearing it.
    probe.qry.params()[0].setAsInteger(11);
    EXPECT_TRUE(probe.assigned(Variant::null()) == Variant(int32_t(11)));
    EXPECT_TRUE(probe.assigned(Variant()) == Variant(int32_t(11)));
}

TEST(ReConsultarAssign, ConversionAndIndexErrorsPropagate) {
    Probe probe(FieldType::Integer);
    try {
        // Fails while the first value is converted, before the check for unassigned parameters,
        // hence the different kind of error.
        GnRequery::ReConsultar(probe.qry, {Variant("no es número")});
        FAIL() << "a text that is no number went into an integer parameter";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Conversion);
    }
    try {
        // The values go in by position, and the third finds no parameter at index 2.
        GnRequery::ReConsultar(probe.qry, {1, 2, 3});
        FAIL() << "three values went into two parameters";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
    // Neither error may leave the dataset open.
    EXPECT_FALSE(probe.qry.active());
}

// ---- against the database, on every backend ----

class ReConsultarTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base set-up does not end this method by itself, and
        // without the return the lines below would go on with a context that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The key pairs used below: (1, 10) gives ANA and BEA, (1, 20) gives CARLOS, (2, 10) gives
        // DORA and (2, 20) gives no row.
        ctx().execScript(QStringLiteral(
            "CREATE TABLE NM_PRUEB (COD_EMPR SMALLINT NOT NULL, COD_EMPL DOUBLE PRECISION NOT NULL,"
            " NOM_EMPL VARCHAR(20) NOT NULL, PRIMARY KEY (COD_EMPR, COD_EMPL, NOM_EMPL));"
            "INSERT INTO NM_PRUEB VALUES (1, 10, 'ANA');"
            "INSERT INTO NM_PRUEB VALUES (1, 10, 'BEA');"
            "INSERT INTO NM_PRUEB VALUES (1, 20, 'CARLOS');"
            "INSERT INTO NM_PRUEB VALUES (2, 10, 'DORA');"));
        m_connection.setServerName(QString::fromLatin1(DataServer::kClassName));
        m_connection.setLoginParams(ctx().settings());
        m_connection.open();
        // Gets its settings but is not opened here, unlike m_connection.
        m_database.setConnectionSettings(ctx().settings());
    }

    // The order by makes the first row predictable, which the checks on the name rely on.
    static QString selectText() {
        return QStringLiteral("select NOM_EMPL from NM_PRUEB where COD_EMPR = :pcodempr"
                              " and COD_EMPL = :pcodempl order by NOM_EMPL");
    }
    // Works only after the text is set, since the parameters come from it. The declared types also
    // let 10 and 10.0 end up as the same value.
    template <class DS> static void declareParams(DS& qry) {
        qry.setObjectName(QStringLiteral("QryNmNoved"));
        qry.params()[0].setDataType(FieldType::SmallInt);
        qry.params()[1].setDataType(FieldType::Float);
    }
    // The two overloads of prepare and of sent let the shared story treat both kinds of dataset
    // alike.
    void prepare(SClientDataSet& qry) {
        qry.setRemoteServer(&m_connection);
        qry.setProviderName(QStringLiteral("DtsPTemporal"));
        qry.setCommandText(selectText());
        declareParams(qry);
    }
    void prepare(SQuery& qry) {
        qry.setDatabase(&m_database);
        qry.setSqlText(selectText());
        declareParams(qry);
    }
    // The counter belongs to the connection and not to the dataset, so the tests compare it before
    // and after a call. The argument serves only to pick the overload.
    uint64_t sent(const SClientDataSet&) { return m_connection.appServer().statementCount(); }
    uint64_t sent(const SQuery&) { return m_database.statementCount(); }

    // The whole skip-or-run story, written once for both kinds of dataset.
    template <class DS> void checkSkipAndReopen() {
        // All steps share this dataset, and each one starts from the values and rows the step
        // before left, so their order matters.
        DS qry;
        prepare(qry);
        // expectedStatements is 0 for a skipped call and 1 for one that ran. A null firstName
        // means that no rows are expected.
        const auto call = [&](Values values, uint64_t expectedStatements, const char* firstName,
                              bool force = false) {
            const uint64_t before = sent(qry);
            // Without force the third argument is left out, so the default is tested too.
            if (force)
                GnRequery::ReConsultar(qry, std::move(values), true);
            else
                GnRequery::ReConsultar(qry, std::move(values));
            EXPECT_EQ(sent(qry) - before, expectedStatements);
            ASSERT_TRUE(qry.active());
            if (firstName) {
                // Holds after a skipped call as well, which has to go back to the first row.
                EXPECT_EQ(qry.recNo(), 1);
                EXPECT_EQ(qry.fieldByName(QStringLiteral("NOM_EMPL")).asString(), firstName);
            } else {
                EXPECT_TRUE(qry.isEmpty());
            }
        };

        {
            SCOPED_TRACE("first call runs");
            call({int16_t(1), 10.0}, 1, "ANA");
        }
        // Moves on to BEA, so that the skipped call below has something to rewind.
        qry.next();
        {
            SCOPED_TRACE("equal values across kinds send nothing and go back to the first row");
            call({int32_t(1), int32_t(10)}, 0, "ANA");
        }
        {
            SCOPED_TRACE("one changed value runs once");
            call({1, 20}, 1, "CARLOS");
        }
        {
            SCOPED_TRACE("a shorter list that matches sends nothing");
            // Only the company is compared. The second parameter still holds 20, so CARLOS stays.
            call({1}, 0, "CARLOS");
        }
        {
            SCOPED_TRACE("a null re-opens with the earlier value in its place");
            // The company keeps its 1 and the second value goes from 20 back to 10.
            call({Variant::null(), 10}, 1, "ANA");
        }
        {
            SCOPED_TRACE("an empty value never matches either");
            // The parameters already hold 1 and 10, so it is the empty value alone that makes this
            // call run.
            call({Variant(), 10}, 1, "ANA");
        }
        {
            SCOPED_TRACE("no rows: left open and empty");
            call({2, 20}, 1, nullptr);
        }
        {
            SCOPED_TRACE("force runs although the values are equal");
            // Same values as the step before, and still one statement.
            call({2, 20}, 1, nullptr, true);
        }
        {
            SCOPED_TRACE("a closed dataset runs although the values are equal");
            // The first call changes 20 to 10 and would run anyway. The second, after another
            // close and with the same values, is the one that shows the rule.
            qry.close();
            call({2, 10}, 1, "DORA");
            qry.close();
            call({2, 10}, 1, "DORA");
        }
    }

    RemoteConnection m_connection;
    SDatabase m_database;
};

TEST_P(ReConsultarTest, ClientDataSetSkipsTheRoundTripOnlyForEqualValues) {
    checkSkipAndReopen<SClientDataSet>();
}

TEST_P(ReConsultarTest, DirectQuerySkipsTheRoundTripOnlyForEqualValues) {
    checkSkipAndReopen<SQuery>();
}

// With no values to compare there is nothing to prove the rows current, so two calls send two
// statements. The count of 4 is the four rows of the set-up.
TEST_P(ReConsultarTest, WithoutParametersEveryCallRuns) {
    SClientDataSet qry;
    qry.setRemoteServer(&m_connection);
    qry.setProviderName(QStringLiteral("DtsPTemporal"));
    qry.setCommandText(QStringLiteral("select count(*) as N from NM_PRUEB"));
    const uint64_t before = sent(qry);
    GnRequery::ReConsultar(qry, {});
    GnRequery::ReConsultar(qry, {});
    EXPECT_EQ(sent(qry) - before, 2u);
    EXPECT_EQ(qry.fieldByName(QStringLiteral("N")).asInteger(), 4);
}

TEST_P(ReConsultarTest, UnassignedInputParameterIsNamedAndNothingRuns) {
    SClientDataSet qry;
    prepare(qry);
    const uint64_t before = sent(qry);
    try {
        // The null leaves the second parameter unassigned. The message counts from 1, so index 1
        // is reported as parameter 2.
        GnRequery::ReConsultar(qry, {1, Variant::null()});
        FAIL() << "opened with an unassigned input parameter";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::UnassignedParameter);
        EXPECT_EQ(e.message(),
                  QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryNmNoved"));
    }
    EXPECT_FALSE(qry.active());
    // The check comes before the open, so nothing was sent.
    EXPECT_EQ(sent(qry), before);
    EXPECT_TRUE(qry.params()[0].value() == Variant(1)); // what was assigned stays

    // Only input parameters are checked: an input/output one may go unset (bound as null).
    qry.params()[1].setParamType(varnel::ParamType::InputOutput);
    GnRequery::ReConsultar(qry, {1, Variant::null()});
    EXPECT_TRUE(qry.active());
    // Comparing COD_EMPL with null is true for no row, so the dataset is open but empty.
    EXPECT_TRUE(qry.isEmpty());
}

VARNEL_INSTANTIATE_DB_TEST(ReConsultarTest);

} // namespace
} // namespace varnel
