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

} // namespace
} // namespace varnel
