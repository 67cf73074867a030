#pragma once

#include "platform/EventStore.h"
#include "ui/Animation.h"
#include "ui/View.h"

#include <functional>
#include <optional>

class CalendarManager;
class EventDetailOverlay;
class ListRow;
class RowList;
class MonthGrid;
class ReminderDetailOverlay;
namespace ui {
class Text;
class VStack;
class ZStack;
}

// The calendar tab: the month header, then either the access prompt or the
// month grid beside the selected day's events or the open reminders, and the
// detail card of a clicked item over it all. It shows what the store
// publishes and asks it only for access, month changes and day selection.
class CalendarView : public ui::View {
    Q_OBJECT
public:
    enum Tab { events = 0, reminders = 1 };

    CalendarView(CalendarManager& calendarManager, std::function<void()> onDismiss, QGraphicsItem* parent = nullptr);
    ~CalendarView() override;

    // Dates in the user's locale and time zone: "MMMM yyyy", "EEEE, MMM d",
    // the short time of day, and the medium date with the short time.
    static QString monthYearString(const QDateTime& date);
    static QString dateString(const QDateTime& date);
    static QString timeString(const QDateTime& date);
    static QString dateTimeString(const QDateTime& date);
    // The instant a reminder is due, when its due date names one.
    static std::optional<QDateTime> dueDate(const platform::Reminder& reminder);
    // Strictly before now; a date without a time counts from the start of its day.
    static bool isOverdue(const platform::Reminder& reminder, const QDateTime& now);

    int selectedTab() const { return selectedTab_; }
    void setSelectedTab(int tab, const ui::Animation& animation = ui::Animation::none());
    const platform::EventRef& selectedEvent() const { return selectedEvent_; }
    void setSelectedEvent(platform::EventRef event, const ui::Animation& animation = ui::Animation::none());
    const platform::ReminderRef& selectedReminder() const { return selectedReminder_; }
    void setSelectedReminder(platform::ReminderRef reminder, const ui::Animation& animation = ui::Animation::none());

    // The lists of the day's events and of the open reminders, built afresh.
    ui::View* eventList();
    ui::View* reminderList();

    void setGeometry(const QRectF& rect) override;
    using ui::View::setGeometry;

private:
    enum class Body { none, noEvents, events, noReminders, reminders, enableReminders };

    void build();
    ui::View* buildHeader();
    ui::View* buildAccessPane();
    ui::View* buildContentRow();
    void refresh(const ui::Animation& animation = ui::Animation::none());
    void refreshBody(const ui::Animation& animation);
    void refreshCards(const ui::Animation& animation);
    void restyleReminderRows();
    // Red while overdue, else white at half opacity.
    static QColor overdueColor(const platform::Reminder& reminder);
    void showReminders();
    // What the right column has across in a panel of that width, for texts
    // that wrap within it.
    static qreal dayColumnWidth(qreal panelWidth);
    ui::View* emptyState(const QString& message) const;

    CalendarManager& calendarManager_;
    std::function<void()> onDismiss_;
    int selectedTab_ = events;
    platform::EventRef selectedEvent_;
    platform::ReminderRef selectedReminder_;

    ui::VStack* stack_ = nullptr;
    ui::Text* monthTitle_ = nullptr;
    ui::View* accessPane_ = nullptr;
    ui::View* contentRow_ = nullptr;
    MonthGrid* grid_ = nullptr;
    ui::Text* eventsTab_ = nullptr;
    ui::Text* remindersTab_ = nullptr;
    ui::Text* dayTitle_ = nullptr;
    ui::ZStack* body_ = nullptr;
    ui::View* bodyContent_ = nullptr;
    Body bodyKind_ = Body::none;
    QList<platform::EventRef> shownEvents_;
    QList<platform::ReminderRef> shownReminders_;
    RowList* reminderRows_ = nullptr;
    EventDetailOverlay* eventCard_ = nullptr;
    ReminderDetailOverlay* reminderCard_ = nullptr;
};
