#include "host_settings.h"

#include <QSettings>

namespace varnel {

HostSettings readHostSettings() {
    // The same file as the general library's texts root.
    const QSettings settings(QStringLiteral("Varnel"), QStringLiteral("varnel"));
    const auto text = [&](const char* key) {
        return settings.value(QLatin1String(key)).toString().trimmed();
    };
    return {text("login/database"), text("login/company"), text("login/user"), text("module/path")};
}

} // namespace varnel
