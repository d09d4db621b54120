#pragma once

#include <QMainWindow>
#include <QPointer>

namespace varnel {

class ProcessModule;

// The suite's frame around a loaded module's window: the window fills the frame's central
// area and follows its size through the module's CambiarTamano; closing the frame (or the
// module's own window) unloads the module. A module window that refuses to close keeps the
// frame open; when it closes later, the frame closes with it.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(ProcessModule& module, QWidget* moduleWindow);
    ~HostWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProcessModule& m_module;
    QWidget* m_area;
    QPointer<QWidget> m_moduleWindow;
    bool m_closing = false; // the frame is asking the module's window to close
};

} // namespace varnel
