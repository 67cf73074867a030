#include "platform/NotificationCenter.h"

namespace platform {

void NotificationCenter::post(const QString& name)
{
    Q_EMIT posted(name);
}

QMetaObject::Connection NotificationCenter::observe(const QString& name, QObject* context, std::function<void()> handler)
{
    return connect(this, &NotificationCenter::posted, context, [name, handler = std::move(handler)](const QString& posted) {
        if (posted == name)
            handler();
    });
}

} // namespace platform
