#pragma once

#include <QEvent>
#include <QObject>

namespace testenv {

// Counts what a widget paints (install it on a view's viewport).
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace testenv
