#pragma once

#include "framework_export.h"

#include "host/core/messages.h"

namespace varnel {

// True when messages can be shown in windows: a widget application on a real display.
VARNEL_FRAMEWORK_EXPORT bool hasScreen();

// The message boxes of a screen. The framework makes them the default backend whenever
// hasScreen() holds.
class VARNEL_FRAMEWORK_EXPORT ScreenMessages : public MessageBackend {
public:
    MessageAnswer show(MessageKind kind, const QString& title, const QString& text) override;
};

} // namespace varnel
