#pragma once

#include "platform/EventStore.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <memory>

// The calendar tab's store: the selected day's events, the open reminders, the
// shown month and the access flags. It only reads the calendar data.
class CalendarManager : public QObject {
    Q_OBJECT
public:
    CalendarManager();
    ~CalendarManager() override;

    // The selected day's events, earliest start first.
    QList<platform::EventRef> events() const { return events_; }
    void setEvents(const QList<platform::EventRef>& value);
    bool isAuthorized() const { return isAuthorized_; }
    void setIsAuthorized(bool value);
    // Any instant of the month the grid shows.
    QDateTime currentMonth() const { return currentMonth_; }
    void setCurrentMonth(const QDateTime& value);
    QDateTime selectedDate() const { return selectedDate_; }
    void setSelectedDate(const QDateTime& value);
    // The open reminders of all lists, earliest due first, undated last.
    QList<platform::ReminderRef> reminders() const { return reminders_; }
    void setReminders(const QList<platform::ReminderRef>& value);
    bool isRemindersAuthorized() const { return isRemindersAuthorized_; }
    void setIsRemindersAuthorized(bool value);

    void checkAuthorization();
    void requestAccess();
    void fetchEvents();
    void changeMonth(int months);
    void selectDate(const QDateTime& date);
    // The start of every day of the shown month, in order.
    QList<QDateTime> daysInMonth() const;
    // 1 for Sunday up to 7 for Saturday.
    int firstWeekdayOfMonth() const;
    void checkRemindersAuthorization();
    void requestRemindersAccess();
    void fetchReminders();

    // The sort key of a reminder whose due date names no instant.
    static const QDateTime& distantFuture();

Q_SIGNALS:
    void eventsChanged();
    void isAuthorizedChanged();
    void currentMonthChanged();
    void selectedDateChanged();
    void remindersChanged();
    void isRemindersAuthorizedChanged();
    void changed();

private:
    void announce(void (CalendarManager::*signal)());
    void check(platform::EntityType type);
    void request(platform::EntityType type);
    void applyAccess(platform::EntityType type, bool granted);
    // The store's data changed elsewhere: its access is checked again, which
    // fetches anew when granted; a burst of changes makes one check.
    void storeChanged(platform::EntityType type);

    QList<platform::EventRef> events_;
    bool isAuthorized_ = false;
    QDateTime currentMonth_;
    QDateTime selectedDate_;
    std::shared_ptr<platform::EventStore> eventStore_;
    QList<platform::ReminderRef> reminders_;
    bool isRemindersAuthorized_ = false;

    // Every query is numbered; an answer is published only while its day is
    // still the selected one and no later query has published before it. A
    // query answers in parts (the calendars folder at once, the calendar
    // service when it arrives); while the list shows a whole answer, a new
    // query for the same data publishes only its whole answer, so a refresh
    // never shows less for a moment.
    quint64 lastEventQuery_ = 0;
    quint64 lastPublishedEventQuery_ = 0;
    QDate eventsDay_;
    bool eventsWhole_ = false;
    quint64 lastReminderQuery_ = 0;
    quint64 lastPublishedReminderQuery_ = 0;
    bool remindersWhole_ = false;
    bool eventsCheckQueued_ = false;
    bool remindersCheckQueued_ = false;
};
