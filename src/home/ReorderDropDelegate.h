#pragma once

#include "ui/Binding.h"

#include <QStringList>

#include <optional>

// The drop side of one launcher icon: a drag of another icon entering this
// one moves the dragged id to this icon's place in the shared order, one
// write of the whole list per move. It works from the dragged id alone and
// never reads the drag's payload.
class ReorderDropDelegate {
public:
    ReorderDropDelegate(QString item, ui::Binding<QStringList> items, ui::Binding<std::optional<QString>> draggedItem);

    void dropEntered() const;
    // Every drag over the icon proposes a move.
    static constexpr Qt::DropAction dropUpdated() { return Qt::MoveAction; }
    // Ends the drag; the order is already in place.
    bool performDrop() const;

    // The list with the element at source moved to target's index: after the
    // target when moving towards the end, before it when moving towards the start.
    static QStringList moved(QStringList items, qsizetype source, qsizetype target);

private:
    QString item_;
    ui::Binding<QStringList> items_;
    ui::Binding<std::optional<QString>> draggedItem_;
};
