#pragma once

#include "host/core/messages.h"

#include <QObject>

#include <memory>

namespace varnel {

// `varnel gui --trace`: one line on standard error for each change of the keyboard focus
// ("focus: EdtFecProc", the control's component name) and for each message box, before it
// waits for the user ("message: Pregunta: Esta seguro de cancelar el proceso?") and after
// ("answer: Sí"); after each focus line, where that control lies on the screen ("at: NAME x y
// width height", global pixels) for a check that clicks it. What a keyboard check or a test driving the window follows without reading
// pixels. It lives as long as the object; the previous message backend comes back after.
class WindowTrace : public QObject {
public:
    WindowTrace();
    ~WindowTrace() override;
    WindowTrace(const WindowTrace&) = delete;
    WindowTrace& operator=(const WindowTrace&) = delete;

    // The name a line gives a widget: its object name, or its class and the nearest named
    // ancestor ("QLineEdit in CBxNroSema").
    static QString widgetName(const QObject* widget);

private:
    ScopedMessageBackend m_traced;
};

} // namespace varnel
