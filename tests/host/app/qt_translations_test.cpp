#include "host/app/qt_translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Qt's own texts follow the user's locale, as the process's own texts are Spanish.
TEST(QtTranslations, QtsOwnTextsAndTheDefaultLocaleFollowTheUser) {
    struct Case {
        const char* locale;
        bool translated;
        const char* yes; // the Yes button of a message box
    };
    const Case cases[] = {{"es_CO", true, "&Sí"}, {"en_US", false, "&Yes"}};
    const QByteArray saved = qgetenv("VARNEL_LOCALE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        qputenv("VARNEL_LOCALE", c.locale);
        EXPECT_EQ(installQtTranslations(*QCoreApplication::instance()), c.translated);
        EXPECT_EQ(QLocale().name(), QString::fromLatin1(c.locale));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8(c.yes));
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    qputenv("VARNEL_LOCALE", saved);
    QLocale::setDefault(QLocale::system());
}

} // namespace
} // namespace varnel
