#pragma once

#include "ui/View.h"

#include <QGraphicsItem>

namespace testenv {

// The first item below root (depth first) of type T with the object name,
// passing over views that are on their way out.
template <class T>
T* findItem(QGraphicsItem* root, const QString& name)
{
    for (QGraphicsItem* child : root->childItems()) {
        auto* object = dynamic_cast<T*>(child);
        auto* view = dynamic_cast<ui::View*>(child);
        if (object && object->objectName() == name && !(view && view->isLeaving()))
            return object;
        if (T* found = findItem<T>(child, name))
            return found;
    }
    return nullptr;
}

} // namespace testenv
