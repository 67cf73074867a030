#pragma once

#include "platform/EventStore.h"

#include <QStringList>

namespace testenv {

// The titles of a list of events or reminders, in its order.
template <class Item>
QStringList titles(const QList<std::shared_ptr<const Item>>& items)
{
    QStringList out;
    for (const auto& item : items)
        out << item->title;
    return out;
}

} // namespace testenv
