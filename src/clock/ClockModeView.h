#pragma once

#include "ui/Stack.h"

#include <QDateTime>
#include <QLocale>

#include <optional>

class ClockManager;
namespace ui {
class Text;
}

// The clock face: the time in large digits with seconds and its AM/PM
// marker, the weekday and date, and, when asked for, the sunrise and sunset
// of the engine's place. Always a 12-hour clock in the user's locale and the
// system's time zone.
class ClockModeView : public ui::VStack {
    Q_OBJECT
public:
    ClockModeView(ClockManager& clockManager, bool showSunInfo, QGraphicsItem* parent = nullptr);

    void setShowSunInfo(bool showSunInfo);
    bool showSunInfo() const { return showSunInfo_; }

    // The texts of a moment in the system's time zone: "h:mm:ss" (hour 1 to
    // 12), the locale's marker for before or after noon, "EEEE, MMMM d", and
    // "h:mm a" or "--:--" for a sun time.
    static QString timeText(const QDateTime& moment);
    static QString periodText(const QDateTime& moment, const QLocale& locale = QLocale());
    static QString dateText(const QDateTime& moment, const QLocale& locale = QLocale());
    static QString sunText(const std::optional<QDateTime>& moment, const QLocale& locale = QLocale());

private:
    void refresh();

    ClockManager& clockManager_;
    bool showSunInfo_;
    ui::Text* time_;
    ui::Text* period_;
    ui::Text* date_;
    ui::HStack* sunRow_;
    ui::Text* sunrise_;
    ui::Text* sunset_;
};
