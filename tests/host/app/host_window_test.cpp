#include "host/app/database_url.h"
#include "host/app/host_login.h"
#include "host/app/host_window.h"
#include "host/app/process_module.h"
#include "tests/host/app/demo_database.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace varnel {
namespace {

class HostWindowTest : public test::DemoDbTest {
protected:
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_P(HostWindowTest, TheFrameSizesTheModuleWindowAndItsCancelUnloadsTheModule) {
    QString why;
    std::optional<ConnectionSettings> connection = parseDatabaseUrl(test::databaseUrl(ctx()), &why);
    ASSERT_TRUE(connection) << why.toStdString();
    connection->password = ctx().settings().password;
    const HostLogin login{*connection, 1, QStringLiteral("PRUEBA")};
    setLoginGlobals(login);

    ProcessModule module(QStringLiteral(VARNEL_MODULE_PATH));
    QPointer<QWidget> window = module.load(moduleLogin(login, true));
    ASSERT_TRUE(window);
    {
        HostWindow frame(module, window);
        frame.show();
        QWidget* area = frame.centralWidget();
        EXPECT_EQ(window->parentWidget(), area);
        for (const QSize size : {QSize(900, 520), QSize(700, 420)}) {
            frame.resize(size);
            settle();
            EXPECT_EQ(window->size(), area->size());
        }

        // The module's own Cancel closes its window; the frame goes with it and unloads.
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("BitBtnCancela"));
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        const QDeadlineTimer deadline(5000);
        while (frame.isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(frame.isVisible());
        EXPECT_FALSE(module.loaded());
        EXPECT_TRUE(window.isNull());
    }
    module.unload(); // nothing left to do: a second unload is harmless
}

VARNEL_INSTANTIATE_DB_TEST(HostWindowTest);

} // namespace
} // namespace varnel
