#include "tests/engine/school_fixture.h"

#include "engine/module_datasets.h"

#include "host/data/provider_registry.h"

namespace varnel {
namespace {

using test::SchoolTest;

TEST(DtmNmDphdn, OneInstanceThatPublishesItsProvidersWhileItLives) {
    EXPECT_EQ(TDtmNmDphdn::instance(), nullptr);
    {
        TDtmNmDphdn module;
        EXPECT_EQ(TDtmNmDphdn::instance(), &module);
        EXPECT_EQ(module.objectName(), QStringLiteral("DtmNmDphdn"));
        EXPECT_THROW(TDtmNmDphdn(), Exception);
        for (const char* name : {"DtsPNmDhodo", "DtsPBiEmple", "DtsPNmDdhod", "DtsPNmNoved",
                                 "DtsPSecConcNoved", "DtsPNmDcado", "DtsPNmSemhn", "DtsPNmContr",
                                 "DtsPGnCalen", "DtsPNmPerio", "DtsPNmParco", "DtsPActNmNoved"})
            EXPECT_TRUE(ProviderRegistry::instance().find(QString::fromLatin1(name))) << name;
        const auto noved = ProviderRegistry::instance().find(QStringLiteral("DtsPNmNoved"));
        EXPECT_EQ(noved->mainTable, QStringLiteral("NM_NOVED"));
        EXPECT_EQ(noved->keyFields,
                  (QStringList{"cod_empr", "cod_empl", "nro_cont", "cod_conc", "sec_conc"}));
    }
    EXPECT_EQ(TDtmNmDphdn::instance(), nullptr);
    EXPECT_FALSE(ProviderRegistry::instance().find(QStringLiteral("DtsPNmNoved")));
    EXPECT_TRUE(ProviderRegistry::instance().find(QStringLiteral("DtsPTemporal")));
}

TEST(DtmNmDphdn, DatasetsAsDeclared) {
    TDtmNmDphdn module;
    QStringList names;
    for (Dataset* d : module.datasets())
        names << d->objectName();
    EXPECT_EQ(names, (QStringList{"QryNmDhodo", "QryBiEmple", "QryNmDdhod", "QryInsNmNoved",
                                  "QryNmNoved", "QrySecConcNoved", "QryNmDcado", "QryNmSemhn",
                                  "QryNmContr", "QryGnCalen", "QryDelNmNoved", "QryNmPerio",
                                  "QryNmParco", "CdsSubTran", "QryActNmNoved"}));
    for (Dataset* d : module.datasets())
        EXPECT_EQ(d->active(), d == module.CdsSubTran) << d->objectName().toStdString();
    EXPECT_TRUE(module.CdsSubTran->isEmpty());

    EXPECT_EQ(module.QryNmDdhod->params().names(),
              (QStringList{"PCODEMPR", "PCODEMPL", "PNROCONT", "PFECPROC", "PFECIMES"}));
    EXPECT_EQ(module.QryNmPerio->params().names(),
              (QStringList{"PSM_COD_EMPR", "PSM_COD_PARE", "PDT_FEC_PROC"}));
    EXPECT_EQ(module.QryActNmNoved->params().names().join(u',').toLower(),
              module.QryNmNoved->params().names().join(u',').toLower());
    EXPECT_EQ(module.QryActNmNoved->params()[4].dataType(), FieldType::DateTime);
    EXPECT_EQ(module.QryInsNmNoved->params().count(), 14);
    EXPECT_EQ(module.QryInsNmNoved->params().paramByName(QStringLiteral("NUM_CUOT")).dataType(),
              FieldType::Unknown);

    struct FieldCase {
        Dataset* dataset;
        const char* field;
        FieldType type;
        int size;
        bool fixed, required;
        const char* label;
    };
    const FieldCase fields[] = {
        {module.QryNmDhodo, "NRO_CONT", FieldType::FixedChar, 12, true, false, "Nro. Contrato"},
        {module.QryNmDhodo, "SUE_BASI", FieldType::Float, 0, false, false, "Sueldo Básico"},
        {module.QryNmDhodo, "DtfApeEmpleado", FieldType::String, 25, false, false, "Apellidos"},
        {module.QryNmNoved, "sec_conc", FieldType::SmallInt, 0, false, true, "sec_conc"},
        {module.QryNmNoved, "obs_erva", FieldType::FixedChar, 255, true, false, "obs_erva"},
        {module.QryActNmNoved, "sec_conc", FieldType::Integer, 0, false, true, "sec_conc"},
        {module.QryActNmNoved, "obs_erva", FieldType::String, 255, false, false, "obs_erva"},
        {module.QryActNmNoved, "act_hora", FieldType::DateTime, 0, false, true, "act_hora"},
        {module.CdsSubTran, "FEC_HABI", FieldType::DateTime, 0, false, false, "FEC_HABI"},
    };
    for (const FieldCase& c : fields) {
        SCOPED_TRACE(c.field);
        const Field& f = c.dataset->fieldByName(QString::fromLatin1(c.field));
        EXPECT_EQ(f.dataType(), c.type);
        EXPECT_EQ(f.size(), c.size);
        EXPECT_EQ(f.isFixedChar(), c.fixed);
        EXPECT_EQ(f.isRequired(), c.required);
        EXPECT_EQ(f.displayLabel(), QString::fromUtf8(c.label));
    }
    EXPECT_TRUE(module.QryNmDhodo->fieldByName(QStringLiteral("SUE_BASI")).isCurrency());
    EXPECT_TRUE(module.QryNmDhodo->fieldByName(QStringLiteral("DtfNmbEmpresa")).isCalculated());
    EXPECT_EQ(module.QryNmNoved->fieldCount(), 28);
    EXPECT_TRUE(module.QryNmNoved->auditFields());
    EXPECT_FALSE(module.QryActNmNoved->auditFields());
}

class TeacherList : public SchoolTest {};

TEST_P(TeacherList, CaptionNamesAndCompany) {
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
    for (list.first(); !list.eof(); list.next())
        seen << QStringLiteral("%1 %2 %3 [%4]")
                    .arg(list.fieldByName(QStringLiteral("COD_EMPL")).asFloat())
                    .arg(list.fieldByName(QStringLiteral("DtfNmbEmpleado")).asString().trimmed(),
                         list.fieldByName(QStringLiteral("DtfApeEmpleado")).asString().trimmed(),
                         list.fieldByName(QStringLiteral("DtfNmbEmpresa")).asString());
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

    application().setTag(3);
    list.close();
    list.open();
    EXPECT_EQ(inputs.caption, QStringLiteral("Selección de Docentes (0 Reg.)"));
}

VARNEL_INSTANTIATE_DB_TEST(TeacherList);

} // namespace
} // namespace varnel
