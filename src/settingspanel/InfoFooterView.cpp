#include "settingspanel/InfoFooterView.h"

#include "settingspanel/FooterLink.h"
#include "ui/Colors.h"
#include "ui/Text.h"

#include <QCoreApplication>

#ifndef ZORIM_UPDATES_URL
#define ZORIM_UPDATES_URL ""
#endif
#ifndef ZORIM_PROFILE_URL
#define ZORIM_PROFILE_URL ""
#endif

InfoFooterView::InfoFooterView(QGraphicsItem* parent) : ui::VStack(12, Qt::AlignHCenter, parent)
{
    setObjectName(QStringLiteral("InfoFooterView"));
    auto* version = new ui::Text(versionText(), ui::Font::system(12, ui::Font::Weight::bold), ui::colors::withOpacity(Qt::white, 0.3));
    version->setObjectName(QStringLiteral("InfoFooterView.version"));
    addSubview(version);
    auto* links = new ui::HStack(20, Qt::AlignVCenter);
    links->addSubview(new FooterLink(QStringLiteral("Updates"), updatesAddress()));
    links->addSubview(new FooterLink(QStringLiteral("Twitter"), profileAddress()));
    // Every preference is stored the moment it changes, so quitting saves nothing first. It
    // ends the loop at once: asking the windows to close would meet a panel that never closes.
    links->addSubview(new FooterLink(QStringLiteral("Quit App"), std::nullopt, [] { QCoreApplication::exit(0); }));
    addSubview(links);
}

QString InfoFooterView::updatesAddress()
{
    return QStringLiteral(ZORIM_UPDATES_URL);
}

QString InfoFooterView::profileAddress()
{
    return QStringLiteral(ZORIM_PROFILE_URL);
}
