#include "platform/IcalZone.h"

#include "platform/IcalRecurrence.h"
#include "platform/WallClock.h"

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
    return recurrence::weekdayOf(daysFromCivil(year, month, day));
}

struct Day {
    int month;
    int day;
};

// The days of a year that one yearly observance names, in the reading libical
// gives its parts: BYMONTHDAY without BYMONTH keeps to the start's month,
// BYDAY without BYMONTH counts its position through the year, and BYDAY with
// BYMONTHDAY keeps the days both allow. BYSETPOS then picks from the year's
// days; BYHOUR, BYMINUTE and BYSECOND set the time of day.
struct Pattern {
    int month = 0;    // BYMONTH, or 0
    int weekday = -1; // BYDAY's day, 0 for Sunday, or -1
    int position = 0; // BYDAY's position, or 0 for every such day
    std::vector<int> monthDays;
    std::vector<int> setPositions;
    int startMonth = 1;
    int startDay = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    explicit Pattern(const icalrecurrencetype& rule, const icaltimetype& start)
        : month(rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX ? rule.by_month[0] : 0), startMonth(start.month),
          startDay(start.day), hour(start.hour), minute(start.minute), second(start.second)
    {
        if (rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
            weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[0])) - 1;
            position = icalrecurrencetype_day_position(rule.by_day[0]);
        }
        for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            monthDays.push_back(rule.by_month_day[i]);
        for (int i = 0; i < ICAL_BY_SETPOS_SIZE && rule.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            setPositions.push_back(rule.by_set_pos[i]);
        if (rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX)
            hour = rule.by_hour[0];
        if (rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX)
            minute = rule.by_minute[0];
        if (rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX)
            second = rule.by_second[0];
    }

    void daysOf(int year, std::vector<Day>& out) const
    {
        everyDayOf(year, out);
        if (setPositions.empty())
            return;
        // The days come in order; the positions count through them.
        std::vector<Day> picked;
        const int count = static_cast<int>(out.size());
        for (const int at : setPositions) {
            const int index = at > 0 ? at - 1 : count + at;
            if (at != 0 && index >= 0 && index < count)
                picked.push_back(out[static_cast<size_t>(index)]);
        }
        auto earlier = [](const Day& a, const Day& b) { return a.month != b.month ? a.month < b.month : a.day < b.day; };
        std::sort(picked.begin(), picked.end(), earlier);
        picked.erase(std::unique(picked.begin(), picked.end(),
                         [](const Day& a, const Day& b) { return a.month == b.month && a.day == b.day; }),
            picked.end());
        out.swap(picked);
    }

    icaltimetype wallAt(int year, const Day& day, const icaltimetype& start) const
    {
        icaltimetype t = start;
        t.zone = nullptr;
        t.year = year;
        t.month = day.month;
        t.day = day.day;
        t.hour = hour;
        t.minute = minute;
        t.second = second;
        return t;
    }

private:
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

    void everyDayOf(int year, std::vector<Day>& out) const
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

// libical's expansion, for the rules beyond the zone's own arithmetic, costs
// this many of the zone's steps for each of its own: it is that much slower.
constexpr qint64 kExpansionStepCost = 20;
// libical counts the days of earlier years the Julian way.
constexpr int kFirstGregorianYear = 1583;

std::optional<icaltimetype> startOf(icalcomponent* observance)
{
    icalproperty* p = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
    if (!p)
        return std::nullopt;
    icaltimetype start = icalproperty_get_dtstart(p);
    if (isNull(start) || start.month < 1 || start.month > 12)
        return std::nullopt;
    start.zone = nullptr;
    return start;
}

// Where libical's expansion of a rule beyond the zone's own arithmetic
// starts: at the observance's start, or for a yearly rule from before the
// Gregorian years at the first year of its grid among them. None when
// libical cannot expand the rule in bounded time.
std::optional<icaltimetype> expansionStart(const icalrecurrencetype& rule, icaltimetype start)
{
    if (start.year < kFirstGregorianYear) {
        // A count runs from the real start; other frequencies keep a grid of months or days.
        if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.count > 0)
            return std::nullopt;
        const int interval = std::max<int>(rule.interval, 1);
        start.year += (kFirstGregorianYear - start.year + interval - 1) / interval * interval;
        // The 29th of February names no day in most years.
        for (int i = 0; i < 4 && start.day > daysInMonth(start.year, start.month); ++i)
            start.year += interval;
        if (start.day > daysInMonth(start.year, start.month))
            return std::nullopt;
    }
    if (!isExpandable(rule, start))
        return std::nullopt;
    return start;
}

// The occurrences after `first` of a rule beyond the zone's own arithmetic,
// up to the last year, through libical's expansion on the zone's steps.
// False when they cost more than the steps left.
template <class Add>
bool expandedChanges(icalrecurrencetype rule, const icaltimetype& first, const icaltimetype& until, Add&& add,
    qint64& steps)
{
    const auto start = expansionStart(rule, first);
    if (!start)
        return true;
    rule.until = until;
    const icaltimetype last = fromSeconds(daysFromCivil(IcalZone::lastYear + 1, 1, 1) * kDay - 1, false);
    // The expansion counts a step for every period of the rule's frequency
    // it passes; libical passes `interval` of them at once.
    const qint64 interval = std::max<int>(rule.interval, 1);
    qint64 own = steps / kExpansionStepCost * interval;
    const qint64 granted = own;
    auto charge = [&] { steps -= ((granted - own) * kExpansionStepCost + interval - 1) / interval; };
    // Without a count, what running up to its end costs is known beforehand.
    const icaltimetype end = !isNull(until) && icaltime_compare(until, last) < 0 ? until : last;
    if (rule.count <= 0 && costOf(rule).stepsFor(std::max<qint64>(secondsOf(end) - secondsOf(*start), 0)) >= own) {
        steps = 0;
        return false;
    }
    // libical searches a yearly rule's years for its first occurrence when it
    // makes the iterator: that search is paid for first, and spared when the
    // rule has no occurrence before the table ends.
    qint64 setup = kIteratorSteps;
    if (rule.freq == ICAL_YEARLY_RECURRENCE) {
        const auto years = yearsToFirst(rule, *start, IcalZone::lastYear - start->year, own);
        if (!years || own <= 0) {
            charge();
            return own > 0;
        }
        setup += *years * kStepsPerYearSearched;
    }
    int counted = 0;
    const WalkEnd ended = walk(rule, *start, std::nullopt, last, setup, own, [&](const icaltimetype& at) {
        if (rule.count > 0 && ++counted > rule.count)
            return false;
        if (icaltime_compare(at, first) > 0)
            add(at);
        return steps > 0;
    });
    charge();
    return ended != WalkEnd::outOfSteps && steps > 0;
}

// The observance's clock changes, in the order libical makes them: DTSTART
// when no rule repeats it, each RDATE, and for each RRULE its DTSTART and then
// its occurrences up to the last year. False when they cost more than `steps`.
bool changesOf(icalcomponent* observance, std::vector<IcalZone::Change>& out, qint64& steps)
{
    IcalZone::Change change;
    const std::optional<icaltimetype> start = startOf(observance);
    std::optional<int> to;
    std::optional<int> from;
    bool repeats = false;
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(observance, ICAL_ANY_PROPERTY)) {
        switch (icalproperty_isa(p)) {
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
    const icaltimetype first = *start;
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
        const icalrecurrencetype rule = normalized(icalproperty_get_rrule(p));
        icaltimetype until = rule.until;
        // UNTIL in UTC becomes wall-clock time through the offset before the change.
        if (!isNull(until) && icaltime_is_utc(until))
            until = fromSeconds(secondsOf(until) + change.previous, false);
        until.zone = nullptr;
        add(first, false);
        if (!isYearlyObservance(rule)) {
            if (!expandedChanges(rule, first, until, [&](const icaltimetype& at) { add(at, false); }, steps))
                return false;
            continue;
        }
        const Pattern pattern(rule, first);
        const int interval = std::max<int>(rule.interval, 1);
        int counted = 0;
        for (int year = first.year; year <= IcalZone::lastYear && steps > 0; year += interval) {
            pattern.daysOf(year, days);
            const size_t before = out.size();
            bool ended = false;
            for (const Day& day : days) {
                const icaltimetype at = pattern.wallAt(year, day, first);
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

// Whether every rule of the zone can be worked out: by the zone's own
// arithmetic or, within bounded time, by libical's expansion.
bool hasUsableRules(icalcomponent* zone)
{
    for (icalcomponent* c = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        const auto start = startOf(c);
        if (!start)
            continue;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = normalized(icalproperty_get_rrule(p));
            if (!isYearlyObservance(rule) && !expansionStart(rule, *start))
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
    return offsetOfWallClock(secondsOf(wall), [this](qint64 at) { return offsetOfUtc(at); });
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
    if (icalcomponent_isa(component) != ICAL_VTIMEZONE_COMPONENT || !hasUsableRules(component)) {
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
    // Without a clock change it names no offset at all: a zone cut short.
    if (changes_.empty()) {
        stepsHeld -= spent;
        state_ = State::unusable;
        return;
    }
    held_ = spent;
    std::stable_sort(changes_.begin(), changes_.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
    changes_.shrink_to_fit();
    state_ = State::usable;
}

} // namespace platform
