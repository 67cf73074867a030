#pragma once

#include "ui/Stack.h"

// An empty state: a large faint symbol, a heading and a message, on a
// faint rounded panel as wide as it is offered.
class PlaceholderView : public ui::VStack {
    Q_OBJECT
public:
    PlaceholderView(const QString& icon, const QString& title, const QString& msg, QGraphicsItem* parent = nullptr);
};
