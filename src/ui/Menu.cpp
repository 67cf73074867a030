/*
 * Builds dark-styled context menus from MenuItem lists, each entry a divider or a titled action
 * with an optional symbol icon and enabled state. popUpMenu shows the menu under an anchor item
 * and remembers it, so lastMenu can return it while it stays visible. MenuButton is a Button whose
 * click builds the items afresh and pops them up under itself.
 */
#include "ui/Menu.h"

#include "ui/SymbolTable.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace ui {

namespace {

QPointer<QMenu>& shownLast()
{
    // A QPointer becomes null once the menu it holds is deleted, which happens on close.
    static QPointer<QMenu> menu;
    return menu;
}

// Where a scene point is on screen, through the first view that shows it.
QPoint screenPoint(const QGraphicsItem* item, QPointF local)
{
    if (!item || !item->scene() || item->scene()->views().isEmpty())
        return {};
    const QGraphicsView* view = item->scene()->views().first();
    return view->viewport()->mapToGlobal(view->mapFromScene(item->mapToScene(local)));
}

} // namespace

QMenu* popUpMenu(const std::vector<MenuItem>& items, const QGraphicsItem* anchor)
{
    auto* menu = new QMenu;
    // The menu deletes itself on close, so the caller must not keep the returned pointer past
    // that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { background: #2c2c2e; color: white; border: 1px solid #48484a; padding: 4px; }"
                                       "QMenu::item { padding: 4px 18px 4px 8px; border-radius: 4px; }"
                                       "QMenu::item:selected { background: #0a84ff; }"
                                       "QMenu::item:disabled { color: #8e8e93; }"
                                       "QMenu::separator { height: 1px; background: #48484a; margin: 4px 6px; }"));
    // Icons are rendered at the menu's pixel ratio so they stay sharp on high-density screens.
    const qreal ratio = menu->devicePixelRatioF();
    for (const MenuItem& item : items) {
        if (item.divider) {
            menu->addSeparator();
            continue;
        }
        // Plain text: an ampersand in a file name must not become a shortcut.
        QString title = item.title;
        // "R&D.txt" becomes "R&&D.txt", which the menu shows as "R&D.txt".
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(title);
        if (!item.symbol.isEmpty()) {
            const QImage icon = SymbolTable::instance().image(item.symbol, 14, Font::Weight::regular, Qt::white, ratio);
            action->setIcon(QIcon(QPixmap::fromImage(icon)));
        }
        action->setEnabled(item.enabled);
        if (item.action)
            QObject::connect(action, &QAction::triggered, menu, item.action);
    }
    shownLast() = menu;
    // Under the anchor's bounding box, at its bottom-left corner. Without an anchor the menu opens
    // at the default point.
    const QPoint at = anchor ? screenPoint(anchor, anchor->boundingRect().bottomLeft()) : QPoint();
    menu->popup(at);
    return menu;
}

QMenu* lastMenu()
{
    QMenu* menu = shownLast();
    return menu && menu->isVisible() ? menu : nullptr;
}

MenuButton::MenuButton(View* label, std::function<std::vector<MenuItem>()> items, QGraphicsItem* parent)
    : Button(label, {}, parent)
{
    // The items are fetched on each click, so the menu shows the state at that moment.
    setAction([this, items = std::move(items)] { popUpMenu(items(), this); });
}

} // namespace ui
