/*
 * Sets Qt's default locale and installs the qtbase translation for it; the locale stays set even
 * when the translation does not load.
 */
#include "qt_translations.h"

#include "host/runtime/format_settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace varnel {

bool installQtTranslations(QCoreApplication& application) {
    const QLocale locale = userLocale();
    QLocale::setDefault(locale);
    // Parented to the application, so an installed translator lives as long as Qt consults it.
    auto* translator = new QTranslator(&application);
    // The language alone ("es") serves every country's variant of it.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace varnel
