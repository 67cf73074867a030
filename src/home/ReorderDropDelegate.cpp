/*
 * Reorders the launcher's shared id list while an icon is dragged: each time the drag enters
 * another icon, the list is written once with the dragged id moved to that icon's index. The drop
 * itself only clears the dragged id.
 */
#include "home/ReorderDropDelegate.h"

ReorderDropDelegate::ReorderDropDelegate(
    QString item, ui::Binding<QStringList> items, ui::Binding<std::optional<QString>> draggedItem)
    : item_(std::move(item)), items_(std::move(items)), draggedItem_(std::move(draggedItem))
{
}

void ReorderDropDelegate::dropEntered() const
{
    const std::optional<QString> dragged = draggedItem_.get();
    if (!dragged || *dragged == item_)
        return;
    const QStringList items = items_.get();
    const qsizetype source = items.indexOf(*dragged);
    const qsizetype target = items.indexOf(item_);
    // If either id is missing from the current list, the order is left untouched rather than
    // guessed.
    if (source < 0 || target < 0)
        return;
    items_.set(moved(items, source, target));
}

bool ReorderDropDelegate::performDrop() const
{
    // With the dragged id cleared, later dropEntered calls on any icon return early until a new
    // drag sets it.
    draggedItem_.set(std::nullopt);
    return true;
}

QStringList ReorderDropDelegate::moved(QStringList items, qsizetype source, qsizetype target)
{
    if (source < 0 || target < 0 || source >= items.size() || target >= items.size() || source == target)
        return items;
    // One element taken out and put back: nothing is lost or doubled, unknown ids included.
    items.move(source, target);
    return items;
}
