#pragma once

#include <QObject>

#include <functional>

namespace platform {

// The in-process notification center: names posted by one part of the system
// and observed by another ("ClearSearchHistory").
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void post(const QString& name);
    // Calls the handler on every post of the name while the context lives.
    QMetaObject::Connection observe(const QString& name, QObject* context, std::function<void()> handler);

Q_SIGNALS:
    void posted(const QString& name);
};

} // namespace platform
