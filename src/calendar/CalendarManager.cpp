#include "calendar/CalendarManager.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QPointer>

#include <algorithm>

using platform::EntityType;

namespace {

// The day boundaries and month arithmetic follow the user's local calendar.
QDate localDay(const QDateTime& instant)
{
    return instant.toLocalTime().date();
}

QDate firstOfMonth(const QDateTime& instant)
{
    const QDate day = localDay(instant);
    return day.isValid() ? QDate(day.year(), day.month(), 1) : QDate();
}

QDateTime dueKey(const platform::ReminderRef& reminder)
{
    if (!reminder->dueDateComponents)
        return CalendarManager::distantFuture();
    return reminder->dueDateComponents->date().value_or(CalendarManager::distantFuture());
}

} // namespace

CalendarManager::CalendarManager()
{
    auto& scheduler = platform::get<platform::Scheduler>();
    currentMonth_ = scheduler.now();
    selectedDate_ = scheduler.now();
    eventStore_ = platform::shared<platform::EventStore>();
    // Changes made in other applications arrive on the store's threads.
    eventStore_->setChangeHandler([self = QPointer(this), scheduler = platform::shared<platform::Scheduler>()](
                                      EntityType type) {
        scheduler->async([self, type] {
            if (self)
                self->storeChanged(type);
        });
    }, this);
    checkAuthorization();
    checkRemindersAuthorization();
}

CalendarManager::~CalendarManager()
{
    // A newer manager over the same store keeps its own.
    eventStore_->dropChangeHandler(this);
}

const QDateTime& CalendarManager::distantFuture()
{
    static const QDateTime date(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

void CalendarManager::announce(void (CalendarManager::*signal)())
{
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

void CalendarManager::setEvents(const QList<platform::EventRef>& value)
{
    events_ = value;
    announce(&CalendarManager::eventsChanged);
}

void CalendarManager::setIsAuthorized(bool value)
{
    isAuthorized_ = value;
    announce(&CalendarManager::isAuthorizedChanged);
}

void CalendarManager::setCurrentMonth(const QDateTime& value)
{
    currentMonth_ = value;
    announce(&CalendarManager::currentMonthChanged);
}

void CalendarManager::setSelectedDate(const QDateTime& value)
{
    selectedDate_ = value;
    announce(&CalendarManager::selectedDateChanged);
}

void CalendarManager::setReminders(const QList<platform::ReminderRef>& value)
{
    reminders_ = value;
    announce(&CalendarManager::remindersChanged);
}

void CalendarManager::setIsRemindersAuthorized(bool value)
{
    isRemindersAuthorized_ = value;
    announce(&CalendarManager::isRemindersAuthorizedChanged);
}

// ---- access

void CalendarManager::checkAuthorization()
{
    check(EntityType::event);
}

void CalendarManager::checkRemindersAuthorization()
{
    check(EntityType::reminder);
}

void CalendarManager::requestAccess()
{
    request(EntityType::event);
}

void CalendarManager::requestRemindersAccess()
{
    request(EntityType::reminder);
}

void CalendarManager::check(EntityType type)
{
    const bool granted = static_cast<int>(eventStore_->authorizationStatus(type)) == 3;
    platform::get<platform::Scheduler>().async([self = QPointer(this), type, granted] {
        if (self)
            self->applyAccess(type, granted);
    });
}

void CalendarManager::request(EntityType type)
{
    auto scheduler = platform::shared<platform::Scheduler>();
    // The answer arrives on a worker thread; only the hop to the main thread happens there.
    eventStore_->requestAccess(type, [self = QPointer(this), scheduler, type](bool granted, std::optional<QString>) {
        scheduler->async([self, type, granted] {
            if (self)
                self->applyAccess(type, granted);
        });
    });
}

void CalendarManager::storeChanged(EntityType type)
{
    bool& queued = type == EntityType::event ? eventsCheckQueued_ : remindersCheckQueued_;
    if (queued)
        return;
    queued = true;
    platform::get<platform::Scheduler>().async([self = QPointer(this), type] {
        if (!self)
            return;
        (type == EntityType::event ? self->eventsCheckQueued_ : self->remindersCheckQueued_) = false;
        self->check(type);
    });
}

void CalendarManager::applyAccess(EntityType type, bool granted)
{
    if (type == EntityType::event) {
        setIsAuthorized(granted);
        if (isAuthorized_)
            fetchEvents();
    } else {
        setIsRemindersAuthorized(granted);
        if (isRemindersAuthorized_)
            fetchReminders();
    }
}

// ---- events

void CalendarManager::fetchEvents()
{
    if (!isAuthorized_)
        return;
    const QList<platform::CalendarRef> calendars = eventStore_->calendars(EntityType::event);
    const QDate day = localDay(selectedDate_);
    // startOfDay() skips a gap at midnight, so a clock-change day is 23 or 25 hours long.
    const QDateTime start = day.startOfDay();
    const QDateTime end = day.addDays(1).startOfDay();
    if (!start.isValid() || !end.isValid())
        return;
    const auto predicate = platform::EventStore::predicateForEvents(start.toUTC(), end.toUTC(), calendars);
    const quint64 query = ++lastEventQuery_;
    auto scheduler = platform::shared<platform::Scheduler>();
    eventStore_->fetchEvents(predicate, [scheduler, self = QPointer(this), query, day](QList<platform::EventRef> found,
                                            bool last) {
        std::stable_sort(found.begin(), found.end(),
            [](const platform::EventRef& a, const platform::EventRef& b) { return a->startDate < b->startDate; });
        scheduler->async([self, query, day, found, last] {
            // A slower query for a day that is no longer selected, or one overtaken
            // by a later query, must not replace the selected day's events.
            if (!self || localDay(self->selectedDate_) != day || query < self->lastPublishedEventQuery_)
                return;
            if (!last && self->eventsWhole_ && self->eventsDay_ == day)
                return;
            self->lastPublishedEventQuery_ = query;
            self->eventsDay_ = day;
            self->eventsWhole_ = last;
            self->setEvents(found);
        });
    });
}

void CalendarManager::selectDate(const QDateTime& date)
{
    setSelectedDate(date);
    fetchEvents();
}

// ---- month grid

void CalendarManager::changeMonth(int months)
{
    const QDateTime local = currentMonth_.toLocalTime();
    const QDate target = local.date().addMonths(months); // clamps to the target month's last day
    if (!target.isValid())
        return;
    QDateTime moved(target, local.time(), Qt::LocalTime);
    if (!moved.isValid()) // the time of day falls into a clock change's gap on that day
        moved = target.startOfDay().addMSecs(local.time().msecsSinceStartOfDay());
    if (!moved.isValid())
        return;
    setCurrentMonth(moved.toUTC());
}

QList<QDateTime> CalendarManager::daysInMonth() const
{
    const QDate first = firstOfMonth(currentMonth_);
    if (!first.isValid())
        return {};
    QList<QDateTime> days;
    for (int d = 0; d < first.daysInMonth(); ++d) {
        const QDateTime start = first.addDays(d).startOfDay();
        if (start.isValid())
            days.append(start.toUTC());
    }
    return days;
}

int CalendarManager::firstWeekdayOfMonth() const
{
    const QDate first = firstOfMonth(currentMonth_);
    if (!first.isValid())
        return 1;
    return first.dayOfWeek() % 7 + 1; // Qt counts Monday as 1 and Sunday as 7
}

// ---- reminders

void CalendarManager::fetchReminders()
{
    if (!isRemindersAuthorized_)
        return;
    const quint64 query = ++lastReminderQuery_;
    auto scheduler = platform::shared<platform::Scheduler>();
    eventStore_->fetchReminders(platform::EventStore::predicateForReminders(std::nullopt),
        [self = QPointer(this), scheduler, query](std::optional<QList<platform::ReminderRef>> found, bool last) {
            scheduler->async([self, query, last, found = std::move(found)] {
                if (!self || query < self->lastPublishedReminderQuery_)
                    return;
                if (!last && self->remindersWhole_)
                    return;
                self->lastPublishedReminderQuery_ = query;
                self->remindersWhole_ = last;
                if (!found) {
                    self->setReminders({});
                    return;
                }
                QList<std::pair<QDateTime, platform::ReminderRef>> keyed;
                for (const auto& reminder : *found) {
                    if (!reminder->isCompleted)
                        keyed.append({dueKey(reminder), reminder});
                }
                std::stable_sort(keyed.begin(), keyed.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
                QList<platform::ReminderRef> open;
                open.reserve(keyed.size());
                for (const auto& entry : keyed)
                    open.append(entry.second);
                self->setReminders(open);
            });
        });
}
