#pragma once

#include "home/ReorderDropDelegate.h"
#include "ui/Binding.h"
#include "ui/View.h"

#include <QStringList>

#include <functional>
#include <optional>

class QMimeData;
namespace ui {
class Symbol;
}

// One launcher icon of the home tab: a symbol on a faint circle. A click runs
// its action; dragging it onto another icon of the row moves it there. The
// drag carries the id under the launcher's own type (and as plain text for
// whoever else takes it); an icon accepts only the launcher's type, so a
// dragged file or foreign text never reorders the row.
class DraggableAppIcon : public ui::View {
    Q_OBJECT
public:
    inline static const QString mimeType = QStringLiteral("application/x-zorim-launcher-item");

    DraggableAppIcon(QString item, ui::Binding<QStringList> items, ui::Binding<std::optional<QString>> draggedItem,
        std::function<void()> onAction, QString iconName, QGraphicsItem* parent = nullptr);

    // The row reuses its icons for whatever its order now holds.
    void update(QString item, std::function<void()> onAction, QString iconName);
    using ui::View::update;

    const QString& item() const { return item_; }
    const QString& iconName() const { return iconName_; }
    ReorderDropDelegate dropDelegate() const { return {item_, items_, draggedItem_}; }

    // A drag begins on this icon: its id becomes the dragged one; the payload.
    QMimeData* beginDrag();
    // The drag is over, dropped anywhere or cancelled: nothing is dragged any more.
    static void endDrag(const ui::Binding<std::optional<QString>>& draggedItem);
    static bool isLauncherDrag(const QMimeData* data);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void ungrabMouseEvent(QEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void startDrag(QGraphicsSceneMouseEvent* event);
    // The icon as it looks on the panel, for the pointer to carry.
    QPixmap dragImage(qreal ratio) const;

    QString item_;
    ui::Binding<QStringList> items_;
    ui::Binding<std::optional<QString>> draggedItem_;
    std::function<void()> onAction_;
    QString iconName_;
    ui::Symbol* symbol_;
    bool pressed_ = false;
};
