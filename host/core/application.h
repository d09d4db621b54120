#pragma once

#include "core_export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace varnel {

// The host's application object: its title, the integer tag that holds the current company,
// the forms and data modules it owns, and the pump for pending window messages. There is one,
// application(), shared by the host and every module.
class VARNEL_CORE_EXPORT Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    int tag() const { return m_tag; }
    void setTag(int tag);
    // The tag read as the 16-bit company code, as every statement passes it.
    qint16 companyCode() const { return static_cast<qint16>(m_tag); }

    // Takes ownership: the component is destroyed by destroyComponents() or with the object.
    // A component deleted elsewhere simply drops out of the list.
    void insertComponent(QObject* component);
    // Gives up ownership without destroying.
    void removeComponent(QObject* component);
    // The owned component with that object name (exact, case-insensitive as the host's
    // component names are), or null.
    QObject* findComponent(const QString& name) const;
    template <class T> T* findComponent(const QString& name) const {
        return qobject_cast<T*>(findComponent(name));
    }
    QList<QObject*> components() const;
    // Destroys the owned components, the most recently inserted first.
    void destroyComponents();

    // Lets pending window messages through; does nothing without a Qt application.
    void processMessages();

signals:
    void titleChanged(const QString& title);
    void tagChanged(int tag);

private:
    QString m_title;
    int m_tag = 0;
    QList<QPointer<QObject>> m_components;
};

VARNEL_CORE_EXPORT Application& application();

} // namespace varnel
