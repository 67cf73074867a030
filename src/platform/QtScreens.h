#pragma once

#include "platform/Screens.h"

class QScreen;

namespace platform {

// The screens Qt reports. A panel on an embedded connector (eDP, LVDS, DSI)
// is the laptop's own display; others go by their model name, else their
// connector.
class QtScreens : public Screens {
    Q_OBJECT
public:
    QtScreens();

    QList<Screen> screens() const override;
    QPointF pointerLocation() const override;
    // The name shown for a screen with this connector, maker and model.
    static QString displayName(const QString& connector, const QString& manufacturer, const QString& model);

private:
    void watch(QScreen* screen);
};

} // namespace platform
