#pragma once

#include "ui/Stack.h"

// The foot of the settings page: the version text and the links "Updates",
// "Twitter" and "Quit App".
class InfoFooterView : public ui::VStack {
    Q_OBJECT
public:
    explicit InfoFooterView(QGraphicsItem* parent = nullptr);

    static QString versionText() { return QStringLiteral("ZORIM v1.1.0"); }
    // The product's two web addresses, fixed when the application is built; empty until it has them.
    static QString updatesAddress();
    static QString profileAddress();
};
