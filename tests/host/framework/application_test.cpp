/*
 * Checks the application object in two roles: as holder of an integer tag that is also read as a
 * 16-bit company code, and as owner of components looked up by object name. The first test works
 * on the shared instance, the second on a local one.
 */
#include "host/core/application.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(Application, TagReadsAsSixteenBitCompanyCode) {
    struct Case {
        const char* name;
        int tag;
        qint16 company;
    };
    // The company code keeps the low 16 bits of the tag: 65537 is 65536 + 1, so it reads as 1.
    const Case cases[] = {
        {"small", 1, 1},
        {"largest", 32767, 32767},
        {"wraps past 16 bits", 65537, 1},
        {"negative", -2, -2},
    };
    auto& app = varnel::application();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.setTag(c.tag);
        EXPECT_EQ(app.tag(), c.tag);
        EXPECT_EQ(app.companyCode(), c.company);
    }
    // The instance is shared by the process, so the tag is put back to 0 for later tests.
    app.setTag(0);
}

TEST(Application, OwnsComponentsFoundByName) {
    varnel::Application app;
    auto* module = new QObject;
    module->setObjectName(QStringLiteral("DtmNmDphdn"));
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("FrmNmDphdn"));
    app.insertComponent(module);
    app.insertComponent(form);

    EXPECT_EQ(app.findComponent(QStringLiteral("DtmNmDphdn")), module);
    EXPECT_EQ(app.findComponent<QWidget>(QStringLiteral("frmnmdphdn")), form);
    EXPECT_EQ(app.findComponent(QStringLiteral("Otro")), nullptr);

    // A component destroyed by its own code drops out instead of dangling.
    delete form;
    EXPECT_EQ(app.findComponent(QStringLiteral("FrmNmDphdn")), nullptr);
    EXPECT_EQ(app.components(), QList<QObject*>{module});

    // A QPointer turns null when its object is deleted, which proves the module was destroyed and
    // not merely dropped from the list.
    QPointer<QObject> watch = module;
    app.destroyComponents();
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(app.components().isEmpty());
}

} // namespace
