#include "box/Sharer.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/Sharing.h"
#include "ui/Menu.h"

#include <QPointer>

Sharer::Sharer(ui::Binding<QList<QUrl>> items, QGraphicsItem* parent) : ui::View(parent), items_(std::move(items))
{
    setObjectName(QStringLiteral("Sharer"));
    setFlexible(true, true);
}

void Sharer::itemsChanged()
{
    if (items_().isEmpty())
        return;
    platform::get<platform::Scheduler>().async([self = QPointer<Sharer>(this)] {
        if (self)
            self->showPicker();
    });
}

void Sharer::showPicker()
{
    const QList<QUrl> files = items_();
    if (files.isEmpty())
        return;
    std::vector<ui::MenuItem> items;
    std::shared_ptr<platform::Sharing> sharing = platform::shared<platform::Sharing>();
    for (const platform::Sharing::Service& service : sharing->services()) {
        items.push_back({service.title, service.symbol, [sharing, id = service.id, files] { sharing->share(id, files); }});
    }
    if (items.empty())
        items.push_back({noServicesText(), {}, {}, false});
    ui::popUpMenu(items, this);
    items_.set({});
}
