#pragma once

#include "ui/Stack.h"

namespace ui {
class Text;
}

// Stands in for an empty list of the calendar tab: the message above a hint
// on where the data comes from, both kept at the top of the room given.
class EmptyStateView : public ui::VStack {
    Q_OBJECT
public:
    explicit EmptyStateView(const QString& message, QGraphicsItem* parent = nullptr);

    // Where the events and to-dos come from, in two lines.
    static QString hint();
    // The room across: the hint wraps within it, beside its own line feed.
    void setWidth(qreal width);

private:
    ui::Text* hint_ = nullptr;
};
