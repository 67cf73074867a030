#include "platform/IcalZone.h"

#include "platform/IcalRecurrence.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace platform {

namespace {

using namespace recurrence;

struct Registry {
    std::mutex mutex;
    QHash<QByteArray, std::weak_ptr<IcalZone>> zones;
};

// Never destroyed: a zone that outlives the program's static objects still
// takes itself out of it.
Registry& registry()
{
    static auto* zones = new Registry;
    return *zones;
}

// What the zones held now have spent.
std::atomic<qint64> stepsHeld{0};

int weekdayOf(int year, int month, int day)
{
    return static_cast<int>(((daysFromCivil(year, month, day) + 4) % 7 + 7) % 7); // 0 is Sunday
}

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month];
}

struct Day {
    int month;
    int day;
};

// The days of a year that one yearly observance names, in the reading libical
// gives its parts: BYMONTHDAY without BYMONTH keeps to the start's month,
// BYDAY without BYMONTH counts its position through the year, and BYDAY with
// BYMONTHDAY keeps the days both allow.
struct Pattern {
    int month = 0;    // BYMONTH, or 0
    int weekday = -1; // BYDAY's day, 0 for Sunday, or -1
    int position = 0; // BYDAY's position, or 0 for every such day
    std::vector<int> monthDays;
    int startMonth = 1;
    int startDay = 1;

    explicit Pattern(const icalrecurrencetype& rule, const icaltimetype& start)
        : month(rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX ? rule.by_month[0] : 0), startMonth(start.month),
          startDay(start.day)
    {
        if (rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
            weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[0])) - 1;
            position = icalrecurrencetype_day_position(rule.by_day[0]);
        }
        for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            monthDays.push_back(rule.by_month_day[i]);
    }

    // Whether a day of the weekday stands at the position, counted through
    // its month or through its year.
    bool atPosition(int year, int m, int d) const
    {
        if (position == 0)
            return true;
        int fromStart = (d - 1) / 7 + 1;
        int fromEnd = (daysInMonth(year, m) - d) / 7 + 1;
        if (month == 0) {
            const int dayOfYear = static_cast<int>(daysFromCivil(year, m, d) - daysFromCivil(year, 1, 1)) + 1;
            fromStart = (dayOfYear - 1) / 7 + 1;
            fromEnd = ((isLeap(year) ? 366 : 365) - dayOfYear) / 7 + 1;
        }
        return position > 0 ? fromStart == position : fromEnd == -position;
    }

    void daysOf(int year, std::vector<Day>& out) const
    {
        out.clear();
        if (weekday < 0 || !monthDays.empty()) {
            const int m = month != 0 ? month : startMonth;
            if (m < 1 || m > 12)
                return;
            const int length = daysInMonth(year, m);
            if (monthDays.empty()) {
                if (startDay >= 1 && startDay <= length)
                    out.push_back({m, startDay});
                return;
            }
            for (int value : monthDays) {
                const int d = value > 0 ? value : length + value + 1;
                if (d < 1 || d > length || (weekday >= 0 && (weekdayOf(year, m, d) != weekday || !atPosition(year, m, d))))
                    continue;
                out.push_back({m, d});
            }
            std::sort(out.begin(), out.end(), [](const Day& a, const Day& b) { return a.day < b.day; });
            out.erase(std::unique(out.begin(), out.end(), [](const Day& a, const Day& b) { return a.day == b.day; }), out.end());
            return;
        }
        if (month < 0 || month > 12)
            return;
        for (int m = month != 0 ? month : 1; m <= (month != 0 ? month : 12); ++m) {
            const int length = daysInMonth(year, m);
            for (int d = 1 + (weekday - weekdayOf(year, m, 1) + 7) % 7; d <= length; d += 7) {
                if (atPosition(year, m, d))
                    out.push_back({m, d});
            }
        }
    }
};

icaltimetype wallAt(int year, const Day& day, const icaltimetype& start)
{
    icaltimetype t = start;
    t.zone = nullptr;
    t.year = year;
    t.month = day.month;
    t.day = day.day;
    return t;
}

// The observance's clock changes, in the order libical makes them: DTSTART
// when no rule repeats it, each RDATE, and for each RRULE its DTSTART and then
// its occurrences up to the last year. False when they cost more than `steps`.
bool changesOf(icalcomponent* observance, std::vector<IcalZone::Change>& out, qint64& steps)
{
    IcalZone::Change change;
    change.daylight = icalcomponent_isa(observance) == ICAL_XDAYLIGHT_COMPONENT;
    std::optional<icaltimetype> start;
    std::optional<int> to;
    std::optional<int> from;
    bool repeats = false;
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(observance, ICAL_ANY_PROPERTY)) {
        switch (icalproperty_isa(p)) {
        case ICAL_DTSTART_PROPERTY:
            start = icalproperty_get_dtstart(p);
            break;
        case ICAL_TZOFFSETTO_PROPERTY:
            to = icalproperty_get_tzoffsetto(p);
            break;
        case ICAL_TZOFFSETFROM_PROPERTY:
            from = icalproperty_get_tzoffsetfrom(p);
            break;
        case ICAL_RRULE_PROPERTY:
            repeats = true;
            break;
        default:
            break;
        }
    }
    // Some writers leave TZOFFSETFROM out of a zone without clock changes.
    if (!start || !to)
        return true;
    change.offset = *to;
    change.previous = from.value_or(*to);
    icaltimetype first = *start;
    first.zone = nullptr;
    // A local time of the change, read with the offset in force before it.
    auto add = [&](const icaltimetype& local, bool asUtc) {
        change.at = secondsOf(local) - (asUtc ? 0 : change.previous);
        out.push_back(change);
        --steps;
    };
    if (!repeats)
        add(first, false);
    std::vector<Day> days;
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_ANY_PROPERTY); p && steps > 0;
         p = icalcomponent_get_next_property(observance, ICAL_ANY_PROPERTY)) {
        if (icalproperty_isa(p) == ICAL_RDATE_PROPERTY) {
            const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            icaltimetype at = isNull(rdate.time) ? rdate.period.start : rdate.time;
            if (isNull(at))
                continue;
            // A date takes the time of DTSTART and, as libical reads it, is
            // then taken as UTC; so is a time in UTC.
            if (at.is_date) {
                at.is_date = 0;
                at.hour = first.hour;
                at.minute = first.minute;
                at.second = first.second;
                add(at, true);
            } else {
                add(at, icaltime_is_utc(at));
            }
            continue;
        }
        if (icalproperty_isa(p) != ICAL_RRULE_PROPERTY)
            continue;
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        icaltimetype until = rule.until;
        // UNTIL in UTC becomes wall-clock time through the offset before the change.
        if (!isNull(until) && icaltime_is_utc(until))
            until = fromSeconds(secondsOf(until) + change.previous, false);
        until.zone = nullptr;
        add(first, false);
        const Pattern pattern(rule, first);
        const int interval = std::max<int>(rule.interval, 1);
        int counted = 0;
        for (int year = first.year; year <= IcalZone::lastYear && steps > 0; year += interval) {
            pattern.daysOf(year, days);
            const size_t before = out.size();
            bool ended = false;
            for (const Day& day : days) {
                const icaltimetype at = wallAt(year, day, first);
                if (icaltime_compare(at, first) < 0)
                    continue;
                if ((!isNull(until) && icaltime_compare(at, until) > 0) || (rule.count > 0 && counted >= rule.count)) {
                    ended = true;
                    break;
                }
                ++counted;
                if (icaltime_compare(at, first) != 0)
                    add(at, false);
            }
            if (out.size() == before)
                --steps;
            if (ended)
                break;
        }
    }
    return steps > 0;
}

bool hasYearlyObservances(icalcomponent* zone)
{
    for (icalcomponent* c = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            if (!isYearlyObservance(icalproperty_get_rrule(p)))
                return false;
        }
    }
    return true;
}

} // namespace

IcalZone::Found IcalZone::find(const QByteArray& text, const std::function<icalcomponent*()>& read)
{
    std::shared_ptr<IcalZone> zone;
    {
        Registry& zones = registry();
        std::lock_guard lock(zones.mutex);
        if (const auto known = zones.zones.constFind(text); known != zones.zones.cend())
            zone = known->lock();
        if (!zone) {
            // The text may be a view into a file's bytes; the key is a copy of its own.
            const QByteArray key(text.constData(), text.size());
            zone = std::shared_ptr<IcalZone>(new IcalZone, [key](IcalZone* gone) {
                {
                    Registry& zones = registry();
                    std::lock_guard lock(zones.mutex);
                    if (const auto entry = zones.zones.find(key); entry != zones.zones.end() && entry->expired())
                        zones.zones.erase(entry);
                }
                delete gone;
            });
            zones.zones.insert(key, zone);
        }
    }
    bool first = false;
    std::call_once(zone->once_, [&] {
        first = true;
        zone->build(read());
    });
    return {zone, first};
}

int IcalZone::offsetOfWall(const icaltimetype& wall) const
{
    if (changes_.empty())
        return 0;
    const qint64 at = secondsOf(wall);
    // libical's own search: the change nearest by a binary search that reads
    // the wall-clock time as UTC, then steps to the one in force.
    size_t lower = 0;
    size_t upper = changes_.size();
    size_t index = 0;
    while (lower < upper) {
        index = (lower + upper) / 2;
        if (at == changes_[index].at)
            break;
        if (at < changes_[index].at)
            upper = index;
        else
            lower = index + 1;
    }
    int step = 1;
    std::optional<size_t> found;
    for (;;) {
        const Change& change = changes_[index];
        // A change that turns the clock back is read at its earlier wall time.
        const qint64 local = change.at + std::min(change.offset, change.previous);
        if (at >= local)
            found = index;
        else
            step = -1;
        if (step < 0 && found)
            break;
        if (index == 0 && step < 0)
            return change.previous;
        index += static_cast<size_t>(step);
        if (index >= changes_.size())
            break;
    }
    const Change* change = &changes_[*found];
    // A time the clocks show twice takes the standard time of the two, unless
    // the wall-clock value says it is daylight time.
    if (change->offset < change->previous && *found > 0 && at < change->at + change->previous) {
        const Change& before = changes_[*found - 1];
        const bool daylight = wall.is_daylight == 1;
        if (change->daylight != daylight && before.daylight == daylight)
            change = &before;
    }
    return change->offset;
}

int IcalZone::offsetOfUtc(qint64 seconds) const
{
    if (changes_.empty())
        return 0;
    const auto after = std::upper_bound(changes_.cbegin(), changes_.cend(), seconds,
        [](qint64 at, const Change& change) { return at < change.at; });
    if (after == changes_.cbegin())
        return changes_.front().previous;
    return std::prev(after)->offset;
}

IcalZone::~IcalZone()
{
    stepsHeld -= held_;
}

void IcalZone::build(icalcomponent* component)
{
    if (!component) {
        state_ = State::unreadable;
        return;
    }
    if (icalcomponent_isa(component) != ICAL_VTIMEZONE_COMPONENT || !hasYearlyObservances(component)) {
        icalcomponent_free(component);
        state_ = State::unusable;
        return;
    }
    qint64 steps = zoneSteps;
    bool affordable = true;
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c && affordable;
         c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_XSTANDARD_COMPONENT || kind == ICAL_XDAYLIGHT_COMPONENT)
            affordable = changesOf(c, changes_, steps);
    }
    icalcomponent_free(component);
    const qint64 spent = zoneSteps - steps;
    if (affordable && stepsHeld.fetch_add(spent) + spent > heldSteps) {
        stepsHeld -= spent;
        affordable = false;
    }
    if (!affordable) {
        changes_ = {};
        state_ = State::refused;
        return;
    }
    held_ = spent;
    std::stable_sort(changes_.begin(), changes_.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
    changes_.shrink_to_fit();
    state_ = State::usable;
}

} // namespace platform
