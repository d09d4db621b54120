#include "host/core/messages.h"
#include "host/core/scripted_messages.h"

#include <gtest/gtest.h>

namespace {

using varnel::MessageAnswer;
using varnel::MessageBackend;
using varnel::MessageKind;

class CountingBackend : public MessageBackend {
public:
    explicit CountingBackend(int* shown)
        : m_shown(shown) {}
    MessageAnswer show(MessageKind, const QString&, const QString&) override {
        ++*m_shown;
        return MessageAnswer::Yes;
    }

private:
    int* m_shown;
};

// Without the widget layer the core must still answer: questions go to the terminal as No.
TEST(CoreMessages, WithoutFactoryQuestionsAnswerNo) {
    varnel::setDefaultMessageBackendFactory({});
    varnel::setMessageBackend(nullptr);
    EXPECT_NE(dynamic_cast<varnel::ScriptedMessages*>(&varnel::messageBackend()), nullptr);
    EXPECT_FALSE(varnel::askYesNo(QStringLiteral("¿Seguro?"), QStringLiteral("Prueba")));
}

TEST(CoreMessages, InstalledFactoryServesUntilABackendIsSet) {
    int shown = 0;
    varnel::setDefaultMessageBackendFactory(
        [&shown] { return std::make_unique<CountingBackend>(&shown); });
    varnel::setMessageBackend(nullptr);
    EXPECT_TRUE(varnel::askYesNo(QStringLiteral("¿Seguro?")));
    EXPECT_EQ(shown, 1);

    {
        varnel::ScopedScriptedMessages scripted;
        varnel::showInformation(QStringLiteral("Hecho"));
        EXPECT_EQ(scripted->texts(), QStringList{QStringLiteral("Hecho")});
    }
    varnel::showInformation(QStringLiteral("Otra vez"));
    EXPECT_EQ(shown, 2);

    // A factory that declines leaves the terminal in charge.
    varnel::setDefaultMessageBackendFactory([] { return std::unique_ptr<MessageBackend>(); });
    varnel::setMessageBackend(nullptr);
    EXPECT_NE(dynamic_cast<varnel::ScriptedMessages*>(&varnel::messageBackend()), nullptr);
    varnel::setDefaultMessageBackendFactory({});
}

// A library that installs a factory at load and clears it at unload must take along what the
// factory made: its code is unmapped afterwards.
TEST(CoreMessages, ClearingTheFactoryDropsTheBackendItMade) {
    int shown = 0;
    varnel::setMessageBackend(nullptr);
    varnel::setDefaultMessageBackendFactory(
        [&shown] { return std::make_unique<CountingBackend>(&shown); });
    varnel::showMessage(QStringLiteral("uno"));
    EXPECT_EQ(shown, 1);
    varnel::setDefaultMessageBackendFactory({});
    EXPECT_NE(dynamic_cast<varnel::ScriptedMessages*>(&varnel::messageBackend()), nullptr);
    varnel::showMessage(QStringLiteral("dos"));
    EXPECT_EQ(shown, 1);
}

} // namespace
