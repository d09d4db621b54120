#include "host_window.h"

#include "process_module.h"

#include <QCloseEvent>
#include <QResizeEvent>

namespace varnel {

HostWindow::HostWindow(ProcessModule& module, QWidget* moduleWindow)
    : m_module(module)
    , m_area(new QWidget(this))
    , m_moduleWindow(moduleWindow) {
    setObjectName(QStringLiteral("VarnelHost"));
    m_area->setObjectName(QStringLiteral("ModuleArea"));
    setCentralWidget(m_area);
    setWindowTitle(moduleWindow->windowTitle());
    moduleWindow->setParent(m_area);
    moduleWindow->move(0, 0);
    moduleWindow->installEventFilter(this);
    m_area->installEventFilter(this);
    resize(moduleWindow->sizeHint().expandedTo(QSize(660, 400)));
    moduleWindow->show();
}

HostWindow::~HostWindow() {
    m_module.unload();
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // The module's window may refuse, while it has work to finish; it closes itself afterwards
    // and the frame follows.
    if (m_moduleWindow && !m_moduleWindow->isHidden()) {
        m_closing = true;
        const bool closed = m_moduleWindow->close();
        m_closing = false;
        if (!closed) {
            event->ignore();
            return;
        }
    }
    if (m_moduleWindow)
        m_moduleWindow->removeEventFilter(this);
    // The module closes and destroys its own window.
    m_module.unload();
    event->accept();
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        m_module.resize(size.width(), size.height());
    } else if (watched == m_moduleWindow && event->type() == QEvent::Hide &&
               !event->spontaneous() && !m_closing) {
        // The module closed its own window (its Cancel, or the end of a run that was asked to
        // close): the frame goes with it, once the module's handler has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_moduleWindow && m_moduleWindow->isHidden())
                    close();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace varnel
