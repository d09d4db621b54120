/*
 * Checks that the module's datasets, fields, parameters and providers are what the declaration
 * tables say, and that those declarations work on a database. The first two tests build a
 * TDtmNmDphdn on the stack without a fixture and compare it with moduleDatasets() and
 * moduleProviders(). ModuleDeclarations walks the dataset table on SchoolTest's rows and binds a
 * sample value for each declared parameter, so a new declaration is covered without a new test.
 * TeacherList opens the teacher list for one company after another, chosen by the application's
 * tag, and reads caption, names and statement count.
 */
#include "tests/engine/school_fixture.h"

#include "engine/module_datasets.h"

#include "host/data/provider_registry.h"

namespace varnel {
namespace {

using test::SchoolTest;

// The constructor registers the instance and its providers and the destructor withdraws both, so
// the module lives in an inner block: the checks after the block see the state once it is gone.
TEST(DtmNmDphdn, OneInstanceThatPublishesItsProvidersWhileItLives) {
    EXPECT_EQ(TDtmNmDphdn::instance(), nullptr);
    {
        TDtmNmDphdn module;
        EXPECT_EQ(TDtmNmDphdn::instance(), &module);
        EXPECT_EQ(module.objectName(), QStringLiteral("DtmNmDphdn"));
        // A second module is refused while the first lives. The provider checks that follow also
        // show that the failed construction withdrew nothing the first module had published.
        EXPECT_THROW(TDtmNmDphdn(), Exception);
        for (const char* name : {"DtsPNmDhodo", "DtsPBiEmple", "DtsPNmDdhod", "DtsPNmNoved",
                                 "DtsPSecConcNoved", "DtsPNmDcado", "DtsPNmSemhn", "DtsPNmContr",
                                 "DtsPGnCalen", "DtsPNmPerio", "DtsPNmParco", "DtsPActNmNoved"})
            EXPECT_TRUE(ProviderRegistry::instance().find(QString::fromLatin1(name))) << name;
        const auto noved = ProviderRegistry::instance().find(QStringLiteral("DtsPNmNoved"));
        EXPECT_EQ(noved->mainTable, QStringLiteral("NM_NOVED"));
        // Without sec_conc, two novelties of one contract and concept would share a key;
        // TheKeyFieldsFindTheRowAnEditIsMeantFor shows what that means for an edit.
        EXPECT_EQ(noved->keyFields,
                  (QStringList{"cod_empr", "cod_empl", "nro_cont", "cod_conc", "sec_conc"}));
    }
    EXPECT_EQ(TDtmNmDphdn::instance(), nullptr);
    EXPECT_FALSE(ProviderRegistry::instance().find(QStringLiteral("DtsPNmNoved")));
    // This provider does not depend on the module's life: it is still found after the module is
    // gone.
    EXPECT_TRUE(ProviderRegistry::instance().find(QStringLiteral("DtsPTemporal")));
}

// The module's datasets are made from their declarations: what each declaration says is what
// the dataset is, in the declared order.
TEST(DtmNmDphdn, EachDatasetIsWhatItsDeclarationSays) {
    TDtmNmDphdn module;
    const QList<DNmDphdn::DatasetDecl>& declared = DNmDphdn::moduleDatasets();
    // The loop indexes both lists with one counter, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(module.datasets().size(), declared.size());
    for (qsizetype i = 0; i < declared.size(); ++i) {
        const DNmDphdn::DatasetDecl& d = declared[i];
        Dataset* dataset = module.datasets()[i];
        SCOPED_TRACE(d.name);
        EXPECT_EQ(dataset->objectName(), QLatin1String(d.name));
        // A local dataset is there to be filled; the others open when the run asks.
        EXPECT_EQ(dataset->active(), d.kind == DNmDphdn::DatasetKind::Local);
        for (const DNmDphdn::FieldDecl& f : d.fields) {
            SCOPED_TRACE(f.name);
            const Field* field = dataset->findField(QLatin1String(f.name));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->dataType(), f.type);
            EXPECT_EQ(field->size(), f.size);
            // A field declared without a label shows its own name. Labels are decoded as UTF-8 and
            // names as Latin-1, so a label may hold accented letters.
            EXPECT_EQ(field->displayLabel(),
                      f.label ? QString::fromUtf8(f.label) : QString::fromLatin1(f.name));
            // bool() reduces the masked bit to true or false; left as a number, a masked value of,
            // say, 4 would not equal true.
            EXPECT_EQ(field->isFixedChar(), bool(f.flags & DNmDphdn::kFixed));
            EXPECT_EQ(field->isRequired(), bool(f.flags & DNmDphdn::kRequired));
            EXPECT_EQ(field->isCurrency(), bool(f.flags & DNmDphdn::kCurrency));
            EXPECT_EQ(field->isCalculated(), bool(f.flags & DNmDphdn::kCalculated));
        }
        // The cast gives null for a dataset that is not an SClientDataSet. Local datasets must
        // give null and the others must not, which also guards the calls on client further down.
        auto* client = qobject_cast<SClientDataSet*>(dataset);
        if (d.kind == DNmDphdn::DatasetKind::Local) {
            EXPECT_EQ(client, nullptr);
            continue;
        }
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->providerName(), d.provider ? QString::fromLatin1(d.provider) : QString());
        EXPECT_EQ(client->auditFields(), d.auditFields);
        QStringList names;
        for (const DNmDphdn::ParamDecl& p : d.params) {
            names << QString::fromLatin1(p.name);
            EXPECT_EQ(client->params().paramByName(names.last()).dataType(), p.type) << p.name;
        }
        // The lookups above prove that the declared parameters exist; the joined names also prove
        // that there are no others and that the order agrees, which matters where values are sent
        // by position. Case is ignored, as names are written both ways: pcodempr, PCODASIG.
        EXPECT_EQ(client->params().names().join(u',').toLower(), names.join(u',').toLower());
    }
    // Every provider the declarations name is published while the module lives.
    for (const ProviderDef& p : DNmDphdn::moduleProviders())
        EXPECT_TRUE(ProviderRegistry::instance().find(p.name)) << p.name.toStdString();
}

// What the declarations do on a database: each dataset opens with its parameters bound, each
// statement of a holder prepares and binds, and the providers' key fields find the one row an
// edit is meant for.
class ModuleDeclarations : public SchoolTest {
protected:
    // A value of the parameter's type that names the fixture's school where it can.
    Variant sample(FieldType type) {
        // 1 is the fixture's company, kTeacher its teacher, C1 its contract and 31 March 2026 its
        // process date. A parameter that means something else, such as a concept, still gets a
        // value of a type that binds. Types not listed get an empty Variant.
        switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            return Variant(int16_t(1));
        case FieldType::Float:
            return Variant(kTeacher);
        case FieldType::DateTime:
        case FieldType::Date:
            return Variant::fromDate(encodeDate(2026, 3, 31));
        case FieldType::String:
        case FieldType::FixedChar:
            return Variant(QStringLiteral("C1"));
        default:
            return Variant();
        }
    }

    // Call it between close() and open(), so that the query is opened with these values.
    void bindSamples(SClientDataSet& dataset, const DNmDphdn::DatasetDecl& d) {
        for (const DNmDphdn::ParamDecl& p : d.params)
            dataset.params().paramByName(QString::fromLatin1(p.name)).setValue(sample(p.type));
    }

    // The name must be that of a Client or Holder dataset of the module: a Local one is not an
    // SClientDataSet, and the cast would give null.
    SClientDataSet& dataset(const char* name) {
        return *qobject_cast<SClientDataSet*>(
            module->findChild<Dataset*>(QString::fromLatin1(name)));
    }
};

TEST_P(ModuleDeclarations, EveryClientDatasetOpensWithItsParametersBound) {
    addLine({});
    addNovelty(10, 1, {2026, 3, 31}, QStringLiteral("MAT06"));
    for (const DNmDphdn::DatasetDecl& d : DNmDphdn::moduleDatasets()) {
        if (d.kind != DNmDphdn::DatasetKind::Client)
            continue;
        SCOPED_TRACE(d.name);
        SClientDataSet& client = dataset(d.name);
        // Starting from closed makes the check of active() below speak for this open() and not for
        // an earlier one.
        client.close();
        bindSamples(client, d);
        EXPECT_NO_THROW(client.open());
        EXPECT_TRUE(client.active());
        client.close();
    }
}

TEST_P(ModuleDeclarations, EveryHolderStatementPreparesAndBinds) {
    for (const DNmDphdn::DatasetDecl& d : DNmDphdn::moduleDatasets()) {
        // A holder is not opened here: its text is sent as a statement, and one without a
        // statement has nothing to send.
        if (d.kind != DNmDphdn::DatasetKind::Holder || !d.statement)
            continue;
        SCOPED_TRACE(d.name);
        // As the module sends it: the text, then a value for each parameter.
        std::vector<Variant> values{Variant(dataset(d.name).commandText())};
        // Values go by position, not by name: element 0 is the text and the declared order gives
        // the rest, so two parameters swapped in a declaration would take each other's place.
        for (const DNmDphdn::ParamDecl& p : d.params)
            values.push_back(sample(p.type));
        // Counted afresh for each holder, because the row that an earlier one inserted stays in
        // the table.
        const int before = int(rows(QStringLiteral("SELECT * FROM NM_NOVED")).size());
        Variant data(std::move(values));
        Variant ownerData;
        QString error;
        EXPECT_EQ(conn.EjecutarSql(data, ownerData, error), 0) << error.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM NM_NOVED")).size(), before + 1);
    }
}

TEST_P(ModuleDeclarations, TheKeyFieldsFindTheRowAnEditIsMeantFor) {
    // Two rows that the lookup finds alike but for their sequence number.
    addNovelty(10, 1, {2026, 3, 31}, QStringLiteral("MAT06"), 2);
    // The rows share company, teacher, contract and concept 10, so sec_conc, 1 against 2, is the
    // one key field that differs. The quantities 2 and 3 tell them apart in the result.
    addNovelty(10, 2, {2026, 3, 31}, QStringLiteral("MAT06"), 3);
    // Each lookup adds 10 to the first row it finds, and the second lookup reads what the first
    // one saved: 2 becomes 12, then 22, while the other row stays at 3. With a key that lacked
    // sec_conc an edit would match both rows.
    for (const char* name : {"QryNmNoved", "QryActNmNoved"}) {
        SCOPED_TRACE(name);
        SClientDataSet& lookup = dataset(name);
        lookup.close();
        for (const auto& [param, value] :
             {std::pair{"pcodempr", Variant(int16_t(1))}, std::pair{"pcodempl", Variant(kTeacher)},
              std::pair{"pnrocont", Variant(QStringLiteral("C1"))},
              std::pair{"pcodconc", Variant(int16_t(10))},
              std::pair{"pfecproc", Variant::fromDate(encodeDate(2026, 3, 31))},
              std::pair{"pcodccos", Variant(int16_t(100))},
              std::pair{"PCODASIG", Variant(QStringLiteral("MAT06"))}})
            lookup.params().paramByName(QString::fromLatin1(param)).setValue(value);
        lookup.open();
        // Both rows have to be found, or the edit would have no wrong row to reach. The edit then
        // works on the current record, the first one after open().
        ASSERT_EQ(lookup.recordCount(), 2);
        const double first = lookup.fieldByName(QStringLiteral("can_nove")).asFloat();
        lookup.edit();
        lookup.fieldByName(QStringLiteral("can_nove")).setAsFloat(first + 10);
        lookup.post();
        lookup.close();
    }
    // Both edits reached the first row, none the second.
    EXPECT_EQ(rowTexts(QStringLiteral("SELECT sec_conc, can_nove FROM NM_NOVED ORDER BY sec_conc")),
              (QStringList{"1|22", "2|3"}));
}

VARNEL_INSTANTIATE_DB_TEST(ModuleDeclarations);

class TeacherList : public SchoolTest {};

TEST_P(TeacherList, CaptionNamesAndCompany) {
    // With the fixture's 1001, company 1 now has four contracts: one for 1001, two for 1002 and
    // one for 1003. The 4 in the caption therefore counts contracts, not persons.
    addTeacher(1002, QStringLiteral("C2"));
    addTeacher(1002, QStringLiteral("C3"));
    addTeacher(1003, QStringLiteral("C4"));
    addTeacher(2001, QStringLiteral("X1"), 1, {2026, 1, 1}, {2026, 12, 31}, 2);
    exec(QStringLiteral("INSERT INTO BI_EMPLE (cod_empr, cod_empl, nom_empl, ape_empl) VALUES "
                        "(1, 1001, 'ANA', 'GOMEZ'), (1, 1002, 'LUIS', 'PEREZ'), "
                        "(2, 1003, 'OTRA', 'EMPRESA')"));
    SClientDataSet& list = *module->QryNmDhodo;
    const uint64_t before = statements();
    list.open();
    // The list, and the names of its teachers read once: not one lookup per employee.
    EXPECT_EQ(statements() - before, 2u);
    EXPECT_EQ(inputs.caption, QStringLiteral("Selección de Docentes (4 Reg.)"));
    QStringList seen;
    // The three texts go in through one arg() call, so a percent sign in a name could not be taken
    // for a placeholder. Empty names leave their separators: 1003 is followed by three blanks and
    // the brackets.
    for (list.first(); !list.eof(); list.next())
        seen << QStringLiteral("%1 %2 %3 [%4]")
                    .arg(list.fieldByName(QStringLiteral("COD_EMPL")).asFloat())
                    .arg(list.fieldByName(QStringLiteral("DtfNmbEmpleado")).asString().trimmed(),
                         list.fieldByName(QStringLiteral("DtfApeEmpleado")).asString().trimmed(),
                         list.fieldByName(QStringLiteral("DtfNmbEmpresa")).asString());
    // The order of the list is not under test, so the texts are compared sorted.
    seen.sort();
    // Teacher 1003 has a name only in another company; 2001 belongs to company 2.
    EXPECT_EQ(seen, (QStringList{"1001 ANA GOMEZ []", "1002 LUIS PEREZ []", "1002 LUIS PEREZ []",
                                 "1003   []"}));
    list.close();
    EXPECT_EQ(inputs.caption, QStringLiteral("Selección de Docentes (0 Reg.)"));

    // Regression: the list named no company, so company 2's teacher showed under company 1.
    application().setTag(2);
    list.open();
    EXPECT_EQ(inputs.caption, QStringLiteral("Selección de Docentes (1 Reg.)"));
    EXPECT_EQ(list.fieldByName(QStringLiteral("COD_EMPL")).asFloat(), 2001);

    // Company 3 has no teachers. The list is still open here, so it has to be closed and opened
    // again for the new tag to count.
    application().setTag(3);
    list.close();
    list.open();
    EXPECT_EQ(inputs.caption, QStringLiteral("Selección de Docentes (0 Reg.)"));
}

VARNEL_INSTANTIATE_DB_TEST(TeacherList);

} // namespace
} // namespace varnel
