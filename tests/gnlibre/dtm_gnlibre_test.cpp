/*
 * Checks that TDtmGnLibre is a single shared object that joins the library's areas. Constructing a
 * module makes it the instance and destroying it clears the instance, so the areas can be reached
 * through instance() only while a module lives. The areas work on one common set of fields, which
 * the tests prove by comparing addresses.
 */
#include "gnlibre/dtm_gnlibre.h"

#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace varnel {
namespace {

TEST(DtmGnLibre, OneInstanceFromCreationToDestruction) {
    EXPECT_EQ(TDtmGnLibre::instance(), nullptr);
    {
        auto module = std::make_unique<TDtmGnLibre>();
        EXPECT_EQ(TDtmGnLibre::instance(), module.get());
        EXPECT_EQ(module->objectName(), QStringLiteral("DtmGnLibre"));
        // A second module would split the shared state; the first one stays the instance.
        EXPECT_THROW(TDtmGnLibre(), Exception);
        EXPECT_EQ(TDtmGnLibre::instance(), module.get());
    }
    EXPECT_EQ(TDtmGnLibre::instance(), nullptr);
}

TEST(DtmGnLibre, EveryAreaIsReachedThroughTheModule) {
    // A module left over from another test would make this constructor raise.
    TDtmGnLibre module;
    TDtmGnLibre* lib = TDtmGnLibre::instance();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->SumaAFecha(1, u'M', encodeDate(2023, 1, 31), false), encodeDate(2023, 2, 28));
    EXPECT_EQ(lib->SepararPalabras(QStringLiteral("  uno   dos ")),
              (QStringList{QStringLiteral("uno"), QStringLiteral("dos")}));
    EXPECT_TRUE(lib->EsNumero(Variant(5)));
    lib->IniciarCronometro(7);
    EXPECT_GE(lib->GetTiempoCronometro(7), 0.0);
}

TEST(DtmGnLibre, AreasShareTheModulesOneState) {
    TDtmGnLibre module;
    // Both references view the same module through different bases. A common base held twice would
    // give two addresses for gStCodUsua, and a value set through one area would be missing in the
    // other.
    GnErrorLog& log = module;
    GnSession& session = module;
    EXPECT_EQ(&log.gStCodUsua, &session.gStCodUsua);
    EXPECT_EQ(&log.DBGnLibre, &module.DBGnLibre);
    module.gStCodProg = QStringLiteral("VNmDphdn");
    EXPECT_EQ(log.gStCodProg, QStringLiteral("VNmDphdn"));
    log.GrabarLogQ2Cli(QStringLiteral("uno"));
    EXPECT_EQ(module.CdsRptErrores.recordCount(), 1);
    EXPECT_TRUE(module.gBoIndErro);

    // The counters and flags use the module's connection and log fields, not copies of their own.
    GnFlags& flags = module;
    EXPECT_EQ(flags.libraryConnection(), &module.DBGnLibre);
    EXPECT_EQ(flags.flagLogFields().gInRmtLogP, &module.gInRmtLogP);
    EXPECT_EQ(flags.flagLogFields().gStCodProg, &module.gStCodProg);
}

} // namespace
} // namespace varnel
