#pragma once

#include "host/runtime/text.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace varnel {

// A text the host keeps beyond a module's life (the login globals): every assignment takes
// an owned copy. Otherwise it is a QString.
class HostString : public QString {
public:
    HostString() = default;
    HostString(const QString& text)
        : QString(ownedCopy(text)) {}
    HostString(const HostString& other)
        : QString(other) {}
    HostString& operator=(const HostString& other) {
        QString::operator=(static_cast<const QString&>(other));
        return *this;
    }
    HostString& operator=(const QString& text) {
        QString::operator=(ownedCopy(text));
        return *this;
    }
    HostString& operator=(const char* text) {
        QString::operator=(QString::fromUtf8(text));
        return *this;
    }
};

// The same for a list of texts.
class HostStringList : public QStringList {
public:
    HostStringList() = default;
    HostStringList(const QStringList& list) { assign(list); }
    HostStringList(std::initializer_list<QString> list) { assign(QStringList(list)); }
    HostStringList(const HostStringList& other)
        : QStringList(other) {}
    HostStringList& operator=(const HostStringList& other) {
        QStringList::operator=(static_cast<const QStringList&>(other));
        return *this;
    }
    HostStringList& operator=(const QStringList& list) {
        assign(list);
        return *this;
    }
    HostStringList& operator=(std::initializer_list<QString> list) {
        assign(QStringList(list));
        return *this;
    }

private:
    void assign(const QStringList& list) { QStringList::operator=(ownedCopy(list)); }
};

} // namespace varnel
