#include "application.h"

#include "host_string.h"

#include <QCoreApplication>

namespace varnel {

Application::Application() = default;

Application::~Application() {
    // Widgets cannot outlive the Qt application; at process exit without one, leave them be.
    if (QCoreApplication::instance())
        destroyComponents();
}

void Application::setTitle(const QString& title) {
    if (m_title == title)
        return;
    // The title may come from a module's constants: keep a copy that outlives the module.
    m_title = ownedCopy(title);
    if (QCoreApplication::instance())
        QCoreApplication::setApplicationName(m_title);
    emit titleChanged(m_title);
}

void Application::setTag(int tag) {
    if (m_tag == tag)
        return;
    m_tag = tag;
    emit tagChanged(tag);
}

void Application::insertComponent(QObject* component) {
    if (!component || m_components.contains(component))
        return;
    m_components.append(component);
}

void Application::removeComponent(QObject* component) {
    m_components.removeAll(component);
}

QObject* Application::findComponent(const QString& name) const {
    for (const auto& c : m_components)
        if (c && c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

QList<QObject*> Application::components() const {
    QList<QObject*> result;
    for (const auto& c : m_components)
        if (c)
            result.append(c);
    return result;
}

void Application::destroyComponents() {
    while (!m_components.isEmpty()) {
        QPointer<QObject> last = m_components.takeLast();
        delete last.data();
    }
}

void Application::processMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

Application& application() {
    // Created on first use and never destroyed at exit: by then the Qt application is gone.
    static Application* instance = new Application;
    return *instance;
}

} // namespace varnel
