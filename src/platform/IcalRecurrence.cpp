#include "platform/IcalRecurrence.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace platform::recurrence {

namespace {

template <size_t N>
int partCount(const short (&parts)[N])
{
    int n = 0;
    while (n < static_cast<int>(N) && parts[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return n;
}

template <size_t N>
bool hasParts(const short (&parts)[N])
{
    return parts[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

// libical searches a rule whose days of the month exist in none of the months
// it visits up to its last year, whatever UNTIL says: a monthly rule in every
// next() call, a yearly one (whose month is the start's unless it names one)
// in the making of its iterator.
bool monthDaysExist(const icalrecurrencetype& rule, int startMonth)
{
    if (!hasParts(rule.by_month_day))
        return true;
    bool visited[13] = {};
    if (rule.freq == ICAL_MONTHLY_RECURRENCE) {
        const int interval = std::max<int>(rule.interval, 1);
        for (int k = 0; k < 12; ++k)
            visited[(startMonth - 1 + k * interval) % 12 + 1] = true;
    } else if (rule.freq == ICAL_YEARLY_RECURRENCE && !hasParts(rule.by_day) && !hasParts(rule.by_week_no)
        && !hasParts(rule.by_year_day)) {
        visited[std::clamp(startMonth, 1, 12)] = !hasParts(rule.by_month);
        for (int i = 0; i < partCount(rule.by_month); ++i) {
            if (rule.by_month[i] >= 1 && rule.by_month[i] <= 12)
                visited[rule.by_month[i]] = true;
        }
    } else {
        return true;
    }
    if (rule.freq == ICAL_MONTHLY_RECURRENCE && hasParts(rule.by_month)) {
        bool listed[13] = {};
        for (int i = 0; i < partCount(rule.by_month); ++i) {
            if (rule.by_month[i] >= 1 && rule.by_month[i] <= 12)
                listed[rule.by_month[i]] = true;
        }
        for (int m = 1; m <= 12; ++m)
            visited[m] = visited[m] && listed[m];
    }
    static const int longest[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        for (int i = 0; visited[m] && i < partCount(rule.by_month_day); ++i) {
            const int day = std::abs(rule.by_month_day[i]);
            if (day >= 1 && day <= longest[m])
                return true;
        }
    }
    return false;
}

// The list sorted by `less`, each value once.
template <size_t N, class Less>
void inOrder(short (&parts)[N], Less&& less)
{
    const int n = partCount(parts);
    std::sort(parts, parts + n, less);
    const auto kept = std::unique(parts, parts + n) - parts;
    std::fill(parts + kept, parts + n, static_cast<short>(ICAL_RECURRENCE_ARRAY_MAX));
}

template <size_t N>
bool sameParts(const short (&a)[N], const short (&b)[N])
{
    return std::memcmp(a, b, sizeof a) == 0;
}

bool sameRule(const icalrecurrencetype& a, const icalrecurrencetype& b)
{
    return a.freq == b.freq && a.count == b.count && a.interval == b.interval && a.week_start == b.week_start
        && a.skip == b.skip && sameParts(a.by_second, b.by_second) && sameParts(a.by_minute, b.by_minute)
        && sameParts(a.by_hour, b.by_hour) && sameParts(a.by_day, b.by_day)
        && sameParts(a.by_month_day, b.by_month_day) && sameParts(a.by_year_day, b.by_year_day)
        && sameParts(a.by_week_no, b.by_week_no) && sameParts(a.by_month, b.by_month)
        && sameParts(a.by_set_pos, b.by_set_pos);
}

} // namespace

bool isLeap(qint64 year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(qint64 year, int month)
{
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[month] + (month == 2 && isLeap(year) ? 1 : 0);
}

int weekdayOf(qint64 day)
{
    // 1 January 1970 was a Thursday.
    const qint64 weekday = (day + 4) % 7;
    return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

qint64 daysFromCivil(qint64 y, int m, int d)
{
    m = std::clamp(m, 1, 12);
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

qint64 secondsOf(const icaltimetype& t)
{
    const qint64 days = daysFromCivil(t.year, t.month, t.day);
    return days * kDay + (t.is_date ? 0 : qint64(t.hour) * 3600 + qint64(t.minute) * 60 + t.second);
}

icaltimetype fromSeconds(qint64 seconds, bool isDate)
{
    qint64 days = seconds / kDay;
    qint64 rest = seconds % kDay;
    if (rest < 0) {
        rest += kDay;
        --days;
    }
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    icaltimetype t = icaltime_null_time();
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(std::clamp<qint64>(yoe + era * 400 + (t.month <= 2 ? 1 : 0), -100000, 100000));
    if (isDate) {
        t.is_date = 1;
    } else {
        t.hour = static_cast<int>(rest / 3600);
        t.minute = static_cast<int>(rest / 60 % 60);
        t.second = static_cast<int>(rest % 60);
    }
    return t;
}

bool isSubDaily(icalrecurrencetype_frequency freq)
{
    return freq == ICAL_HOURLY_RECURRENCE || freq == ICAL_MINUTELY_RECURRENCE || freq == ICAL_SECONDLY_RECURRENCE;
}

bool isExpandable(const icalrecurrencetype& rule, const icaltimetype& start)
{
    const auto freq = rule.freq;
    if (freq == ICAL_NO_RECURRENCE || rule.rscale)
        return false;
    // libical counts days before the Gregorian calendar's first year the
    // Julian way, unlike the rest of the system, and slows a hundredfold
    // on some rules that start in year 1.
    if (start.year < 1583)
        return false;
    if (start.is_date
        && (isSubDaily(freq) || hasParts(rule.by_hour) || hasParts(rule.by_minute) || hasParts(rule.by_second)))
        return false;
    if (hasParts(rule.by_week_no) && freq != ICAL_YEARLY_RECURRENCE)
        return false;
    if (hasParts(rule.by_year_day)
        && (freq == ICAL_DAILY_RECURRENCE || freq == ICAL_WEEKLY_RECURRENCE || freq == ICAL_MONTHLY_RECURRENCE))
        return false;
    if (hasParts(rule.by_month_day) && freq == ICAL_WEEKLY_RECURRENCE)
        return false;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0
            && ((freq != ICAL_MONTHLY_RECURRENCE && freq != ICAL_YEARLY_RECURRENCE) || hasParts(rule.by_week_no)))
            return false;
    }
    if (isSubDaily(freq)) {
        if (hasParts(rule.by_month) || hasParts(rule.by_month_day) || hasParts(rule.by_year_day)
            || hasParts(rule.by_week_no) || hasParts(rule.by_set_pos))
            return false;
        if (hasParts(rule.by_day) && freq == ICAL_SECONDLY_RECURRENCE)
            return false;
    }
    return monthDaysExist(rule, start.month);
}

bool isYearlyObservance(const icalrecurrencetype& rule)
{
    auto oneIn = [](const auto& parts, int lowest, int highest) {
        const int count = partCount(parts);
        return count == 0 || (count == 1 && parts[0] >= lowest && parts[0] <= highest);
    };
    return rule.freq == ICAL_YEARLY_RECURRENCE && !rule.rscale && oneIn(rule.by_second, 0, 60)
        && oneIn(rule.by_minute, 0, 59) && oneIn(rule.by_hour, 0, 23) && !hasParts(rule.by_year_day)
        && !hasParts(rule.by_week_no) && partCount(rule.by_month) <= 1 && partCount(rule.by_day) <= 1
        && partCount(rule.by_month_day) <= 7;
}

std::optional<int> yearsToFirst(icalrecurrencetype rule, const icaltimetype& start, int maxYears, qint64& steps)
{
    const int interval = std::max<int>(rule.interval, 1);
    // An interval that jumps past libical's last year confines its search to one year.
    rule.interval = 20000;
    rule.count = 0;
    rule.until = icaltime_null_time();
    for (int years = 0; years <= maxYears; years += interval) {
        icaltimetype at = start;
        at.year += years;
        // A start on the 29th of February names a day that common years lack.
        if (at.day > icaltime_days_in_month(at.month, at.year))
            continue;
        steps -= kIteratorSteps;
        icalrecur_iterator* it = icalrecur_iterator_new(rule, at);
        if (!it)
            continue;
        // In the start's own year only days from the start on count.
        const bool found = years > 0 || !isNull(icalrecur_iterator_next(it));
        icalrecur_iterator_free(it);
        if (found)
            return years;
    }
    return std::nullopt;
}

QByteArray ruleText(icalrecurrencetype rule)
{
    rule.until = icaltime_null_time();
    rule.count = 0;
    char* text = icalrecurrencetype_as_string_r(&rule);
    if (!text)
        return {};
    QByteArray kept(text);
    icalmemory_free_buffer(text);
    const icalrecurrencetype back = icalrecurrencetype_from_string(kept.constData());
    return sameRule(rule, back) ? kept : QByteArray();
}

Cost costOf(const icalrecurrencetype& rule)
{
    const qint64 seconds = std::max(partCount(rule.by_second), 1);
    const qint64 minutes = std::max(partCount(rule.by_minute), 1);
    const qint64 hours = std::max(partCount(rule.by_hour), 1);
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        return {1, 1};
    case ICAL_MINUTELY_RECURRENCE:
        return {60, seconds};
    case ICAL_HOURLY_RECURRENCE:
        return {3600, seconds * minutes};
    case ICAL_DAILY_RECURRENCE:
        return {kDay, seconds * minutes * hours};
    case ICAL_WEEKLY_RECURRENCE:
        return {7 * kDay, seconds * minutes * hours};
    case ICAL_MONTHLY_RECURRENCE:
        return {28 * kDay, seconds * minutes * hours};
    default:
        return {365 * kDay, seconds * minutes * hours};
    }
}

icalrecurrencetype normalized(icalrecurrencetype rule)
{
    const auto rising = [](short a, short b) { return a < b; };
    inOrder(rule.by_second, rising);
    inOrder(rule.by_minute, rising);
    inOrder(rule.by_hour, rising);
    inOrder(rule.by_month_day, rising);
    inOrder(rule.by_year_day, rising);
    inOrder(rule.by_week_no, rising);
    inOrder(rule.by_month, rising);
    inOrder(rule.by_set_pos, rising);
    // Days run from the week's first, as libical's reader puts them; the same
    // day at several positions keeps an order the reader leaves alone.
    const int weekStart = rule.week_start;
    const auto key = [weekStart](short day) {
        return std::pair((icalrecurrencetype_day_day_of_week(day) - weekStart + 7) % 7,
            icalrecurrencetype_day_position(day));
    };
    inOrder(rule.by_day, [&](short a, short b) { return key(a) < key(b); });
    return rule;
}

bool isSteady(const icalrecurrencetype& rule, const icaltimetype& at)
{
    // The lists libical walks as an odometer: the frequency's own and those below it.
    const bool hour = rule.freq != ICAL_HOURLY_RECURRENCE || !hasParts(rule.by_hour) || at.hour == rule.by_hour[0];
    const bool minute = (rule.freq != ICAL_HOURLY_RECURRENCE && rule.freq != ICAL_MINUTELY_RECURRENCE)
        || !hasParts(rule.by_minute) || at.minute == rule.by_minute[0];
    const bool second = !isSubDaily(rule.freq) || !hasParts(rule.by_second) || at.second == rule.by_second[0];
    return hour && minute && second;
}

icaltimetype gridPointBefore(const icalrecurrencetype& rule, const icaltimetype& start, const icaltimetype& want)
{
    const qint64 n = std::max<int>(rule.interval, 1);
    icaltimetype point = start;
    switch (rule.freq) {
    case ICAL_YEARLY_RECURRENCE: {
        const qint64 k = (want.year - start.year) / n - 1;
        if (k <= 0)
            return start;
        point.year = static_cast<int>(start.year + k * n);
        point.month = 1;
        point.day = 1;
        return point;
    }
    case ICAL_MONTHLY_RECURRENCE: {
        const qint64 months = qint64(want.year - start.year) * 12 + (want.month - start.month);
        const qint64 k = months / n - 1;
        if (k <= 0)
            return start;
        const qint64 total = start.month - 1 + k * n;
        point.year = static_cast<int>(start.year + total / 12);
        point.month = static_cast<int>(total % 12 + 1);
        point.day = 1;
        return point;
    }
    default:
        break;
    }
    const qint64 step = costOf(rule).periodSeconds * n;
    const qint64 k = (secondsOf(want) - secondsOf(start)) / step - 1;
    if (k <= 0)
        return start;
    return fromSeconds(secondsOf(start) + k * step, start.is_date);
}

namespace {

// libical answers nothing after the end of this year.
constexpr int kLastAnsweredYear = 2582;
constexpr unsigned kEveryWeekday = 0x7f;
// Months or points of a grid looked at for a step: looking costs far less
// than the libical work a step pays for elsewhere.
constexpr qint64 kLookedPerStep = 64;

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

template <size_t N>
bool contains(const short (&parts)[N], int value)
{
    const int n = partCount(parts);
    return std::find(parts, parts + n, value) != parts + n;
}

template <size_t N>
int lastOr(const short (&parts)[N], int otherwise)
{
    return hasParts(parts) ? *std::max_element(parts, parts + partCount(parts)) : otherwise;
}

unsigned weekdaysOf(const icalrecurrencetype& rule)
{
    unsigned named = 0;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int weekday = icalrecurrencetype_day_day_of_week(rule.by_day[i]);
        named |= weekday >= 1 && weekday <= 7 ? 1u << (weekday - 1) : 0u;
    }
    return named;
}

bool monthListed(const icalrecurrencetype& rule, int month)
{
    return !hasParts(rule.by_month) || contains(rule.by_month, month);
}

qint64 timeOfDay(const icaltimetype& t)
{
    return t.is_date ? 0 : qint64(t.hour) * 3600 + t.minute * 60 + t.second;
}

// The latest time of day the rule answers on a day it answers.
qint64 lastTimeOfDay(const icalrecurrencetype& rule, const icaltimetype& start)
{
    if (start.is_date)
        return 0;
    return qint64(lastOr(rule.by_hour, start.hour)) * 3600 + lastOr(rule.by_minute, start.minute) * 60
        + lastOr(rule.by_second, start.second);
}

// The points libical may begin at below daily frequency: its grid when the
// frequency's own field has no list (libical leaves INTERVAL aside when it
// has one), else every value of the next field up that has none. Either way
// a listed field keeps its first value. Each point opens a period of `unit`
// seconds whose answers are the listed values of the fields below it.
struct Grid {
    qint64 base = 0;
    qint64 spacing = kDay;
    qint64 unit = kDay;
};

Grid gridOf(const icalrecurrencetype& rule, const icaltimetype& start)
{
    const bool hours = hasParts(rule.by_hour);
    const bool minutes = hasParts(rule.by_minute);
    const bool seconds = hasParts(rule.by_second);
    Grid grid;
    grid.base = daysFromCivil(start.year, start.month, start.day) * kDay
        + qint64(hours ? rule.by_hour[0] : start.hour) * 3600 + (minutes ? rule.by_minute[0] : start.minute) * 60
        + (seconds ? rule.by_second[0] : start.second);
    const bool hourly = rule.freq == ICAL_HOURLY_RECURRENCE;
    const bool minutely = rule.freq == ICAL_MINUTELY_RECURRENCE;
    const bool own = hourly ? hours : minutely ? minutes : seconds;
    if (!own)
        grid.unit = hourly ? 3600 : minutely ? 60 : 1;
    else if (!hourly && !minutely && !minutes)
        grid.unit = 60;
    else if (!hourly && !hours)
        grid.unit = 3600;
    grid.spacing = own ? grid.unit : std::max<int>(rule.interval, 1) * grid.unit;
    return grid;
}

// Whether a point of the grid from the start up to `last` opens a period
// with an answer from the start on. Whether a point fits depends only on
// where in its week it lies, so one turn of the grid through the week
// decides; a point that does not fit moves the search past the day, hour or
// minute that rules it out.
bool gridAnswers(const icalrecurrencetype& rule, const icaltimetype& start, qint64 last, qint64& looked)
{
    const Grid grid = gridOf(rule, start);
    const qint64 from = secondsOf(start);
    const unsigned weekdays = hasParts(rule.by_day) ? weekdaysOf(rule) : kEveryWeekday;
    const qint64 week = 7 * kDay;
    const qint64 first = grid.base + std::max<qint64>(floorDiv(from - grid.base, grid.spacing), 0) * grid.spacing;
    const qint64 turn = week / std::gcd(grid.spacing, week) * grid.spacing;
    for (qint64 point = first; point <= last && point <= first + turn;) {
        ++looked;
        const qint64 day = floorDiv(point, kDay);
        const qint64 inDay = point - day * kDay;
        qint64 next = point + 1;
        if (!(weekdays & (1u << weekdayOf(day)))) {
            next = (day + 1) * kDay;
        } else if (hasParts(rule.by_hour) && !contains(rule.by_hour, static_cast<int>(inDay / 3600))) {
            next = point - inDay % 3600 + 3600;
        } else if (hasParts(rule.by_minute) && !contains(rule.by_minute, static_cast<int>(inDay / 60 % 60))) {
            next = point - inDay % 60 + 60;
        } else if (!hasParts(rule.by_second) || contains(rule.by_second, static_cast<int>(inDay % 60))) {
            const qint64 unitTime = floorMod(inDay, grid.unit);
            qint64 latest = point - unitTime;
            if (grid.unit > 3600)
                latest += qint64(lastOr(rule.by_hour, static_cast<int>(inDay / 3600))) * 3600;
            if (grid.unit > 60)
                latest += lastOr(rule.by_minute, static_cast<int>(inDay / 60 % 60)) * 60;
            if (grid.unit > 1)
                latest += lastOr(rule.by_second, static_cast<int>(inDay % 60));
            if (latest >= from)
                return true;
        }
        point = grid.base - floorDiv(grid.base - next, grid.spacing) * grid.spacing;
    }
    return false;
}

// Whether libical answers a day of a month of `length` days whose first day
// is weekday `first`, from its day `from` on: of the days its lists name (the
// start's day of the month when they name none), those at the positions
// BYSETPOS names, which libical counts among days, not times. Day d is bit d.
bool monthAnswers(const icalrecurrencetype& rule, int startDay, int length, int first, int from)
{
    const quint64 month = ((quint64(1) << length) - 1) << 1;
    quint64 named = hasParts(rule.by_day) || hasParts(rule.by_month_day) ? month : quint64(1) << startDay & month;
    if (hasParts(rule.by_month_day)) {
        quint64 days = 0;
        for (int i = 0; i < partCount(rule.by_month_day); ++i) {
            const int day = rule.by_month_day[i] > 0 ? rule.by_month_day[i] : length + rule.by_month_day[i] + 1;
            days |= day >= 1 && day <= length ? quint64(1) << day : 0;
        }
        named &= days;
    }
    if (hasParts(rule.by_day)) {
        quint64 days = 0;
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int weekday = (icalrecurrencetype_day_day_of_week(rule.by_day[i]) + 6) % 7;
            const int position = icalrecurrencetype_day_position(rule.by_day[i]);
            const int firstOfIt = 1 + (weekday - first + 7) % 7;
            const int lastOfIt = firstOfIt + (length - firstOfIt) / 7 * 7;
            for (int day = firstOfIt; day <= length; day += 7) {
                const bool at = position == 0 || day == firstOfIt + 7 * (position - 1)
                    || day == lastOfIt + 7 * (position + 1);
                days |= at ? quint64(1) << day : 0;
            }
        }
        named &= days;
    }
    const quint64 later = ~((quint64(1) << from) - 1);
    if (!hasParts(rule.by_set_pos))
        return (named & later) != 0;
    const int count = std::popcount(named);
    for (int i = 0; i < partCount(rule.by_set_pos); ++i) {
        const int at = rule.by_set_pos[i] > 0 ? rule.by_set_pos[i] - 1 : count + rule.by_set_pos[i];
        if (at < 0 || at >= count)
            continue;
        quint64 rest = named;
        for (int k = 0; k < at; ++k)
            rest &= rest - 1;
        if (std::countr_zero(rest) >= from)
            return true;
    }
    return false;
}

bool monthsAnswer(const icalrecurrencetype& rule, const icaltimetype& start, qint64 firstDay, qint64 lastDay,
    qint64& looked)
{
    const qint64 interval = std::max<int>(rule.interval, 1);
    // Past the start's month a month answers or not by its number, length
    // and first weekday alone.
    signed char known[12][7][2] = {};
    for (qint64 index = qint64(start.year) * 12 + start.month - 1;; index += interval) {
        const int year = static_cast<int>(floorDiv(index, 12));
        const int month = static_cast<int>(floorMod(index, 12)) + 1;
        const qint64 begin = daysFromCivil(year, month, 1);
        if (begin > lastDay)
            return false;
        ++looked;
        if (!monthListed(rule, month))
            continue;
        const int length = daysInMonth(year, month);
        const int first = weekdayOf(begin);
        if (firstDay > begin) {
            const int from = static_cast<int>(std::min<qint64>(firstDay - begin + 1, length + 1));
            if (monthAnswers(rule, start.day, length, first, from))
                return true;
            continue;
        }
        signed char& answers = known[month - 1][first][length == 29 ? 1 : 0];
        if (answers == 0)
            answers = monthAnswers(rule, start.day, length, first, 1) ? 1 : -1;
        if (answers > 0)
            return true;
    }
}

// Days every `period` days from each of `starts`, on the named weekdays.
struct Runs {
    const qint64* starts;
    int count;
    qint64 period;
    unsigned weekdays;

    bool holds(qint64 day) const
    {
        if (!(weekdays & (1u << weekdayOf(day))))
            return false;
        return std::any_of(starts, starts + count, [&](qint64 s) { return floorMod(day - s, period) == 0; });
    }
};

// Whether a day of the runs from `firstDay` to `lastDay` lies in a listed
// month and on a listed day of it. libical never matches days of the month
// counted from its end at these frequencies.
bool runsAnswer(const icalrecurrencetype& rule, const Runs& runs, qint64 firstDay, qint64 lastDay, qint64& looked)
{
    // Days that no listed month holds, in its longest form, end the search at once.
    bool held = !hasParts(rule.by_month_day);
    for (int month = 1; month <= 12 && !held; ++month) {
        for (int i = 0; monthListed(rule, month) && i < partCount(rule.by_month_day); ++i)
            held = held || (rule.by_month_day[i] > 0 && rule.by_month_day[i] <= daysInMonth(2000, month));
    }
    if (!held)
        return false;
    const icaltimetype first = fromSeconds(firstDay * kDay, true);
    int year = first.year;
    int month = first.month;
    for (qint64 begin = daysFromCivil(year, month, 1); begin <= lastDay;) {
        ++looked;
        const int length = daysInMonth(year, month);
        const qint64 from = std::max(begin, firstDay);
        const qint64 to = std::min<qint64>(begin + length - 1, lastDay);
        if (monthListed(rule, month) && hasParts(rule.by_month_day)) {
            for (int i = 0; i < partCount(rule.by_month_day); ++i) {
                const qint64 day = begin + rule.by_month_day[i] - 1;
                if (rule.by_month_day[i] > 0 && day >= from && day <= to && runs.holds(day))
                    return true;
            }
        } else if (monthListed(rule, month)) {
            for (int r = 0; r < runs.count; ++r) {
                for (qint64 day = from + floorMod(runs.starts[r] - from, runs.period); day <= to; day += runs.period) {
                    if (runs.holds(day))
                        return true;
                }
            }
        }
        begin += length;
        month = month % 12 + 1;
        year += month == 1 ? 1 : 0;
    }
    return false;
}

bool answersFrom(const icalrecurrencetype& rule, const icaltimetype& start, qint64& looked)
{
    const qint64 startDay = daysFromCivil(start.year, start.month, start.day);
    const qint64 lastDay = daysFromCivil(kLastAnsweredYear, 12, 31);
    if (isSubDaily(rule.freq))
        return !start.is_date && gridAnswers(rule, start, (lastDay + 1) * kDay - 1, looked);
    // Times of the start's own day before the start are never answered.
    const qint64 firstDay = lastTimeOfDay(rule, start) >= timeOfDay(start) ? startDay : startDay + 1;
    const qint64 interval = std::max<int>(rule.interval, 1);
    switch (rule.freq) {
    case ICAL_MONTHLY_RECURRENCE:
        return monthsAnswer(rule, start, firstDay, lastDay, looked);
    case ICAL_WEEKLY_RECURRENCE: {
        // libical moves the start to the first weekday the rule names, by
        // this arithmetic on its weekday numbers, and counts the weeks from
        // the one that day lies in; each weekday named there begins a run.
        const int weekStart = std::clamp<int>(rule.week_start, 1, 7);
        const int today = weekdayOf(startDay) + 1;
        const int first = hasParts(rule.by_day) ? icalrecurrencetype_day_day_of_week(rule.by_day[0]) : today;
        const int shift = first - today - (first != today && today < weekStart ? 7 : 0);
        const qint64 moved = startDay + shift;
        const qint64 week = moved - (weekdayOf(moved) + 1 - weekStart + 7) % 7;
        const unsigned named = hasParts(rule.by_day) ? weekdaysOf(rule) : 1u << weekdayOf(startDay);
        qint64 runs[7];
        int count = 0;
        for (qint64 day = week; day < week + 7; ++day) {
            if (named & (1u << weekdayOf(day)))
                runs[count++] = day;
        }
        return runsAnswer(rule, {runs, count, 7 * interval, kEveryWeekday}, firstDay, lastDay, looked);
    }
    case ICAL_DAILY_RECURRENCE: {
        const qint64 runs[1] = {startDay};
        const unsigned named = hasParts(rule.by_day) ? weekdaysOf(rule) : kEveryWeekday;
        return runsAnswer(rule, {runs, 1, interval, named}, firstDay, lastDay, looked);
    }
    default:
        return true;
    }
}

} // namespace

std::optional<qint64> subDailyStart(const icalrecurrencetype& rule, const icaltimetype& start, qint64 steady,
    qint64 want, qint64& steps)
{
    if (!isSubDaily(rule.freq) || start.is_date || want < steady)
        return std::nullopt;
    const bool hours = hasParts(rule.by_hour);
    const bool minutes = hasParts(rule.by_minute);
    const int hour = hours ? rule.by_hour[0] : start.hour;
    const int minute = minutes ? rule.by_minute[0] : start.minute;
    const unsigned weekdays = hasParts(rule.by_day) ? weekdaysOf(rule) : kEveryWeekday;
    const Grid grid = gridOf(rule, start);
    const qint64 base = grid.base;
    const qint64 spacing = grid.spacing;
    // Each point that does not fit sends the search back past the day, hour
    // or minute that rules it out, so sparse rules cost a few steps a day.
    for (qint64 at = want; steps > 0;) {
        --steps;
        const qint64 point = base + floorDiv(at - base, spacing) * spacing;
        if (point < steady)
            return std::nullopt;
        const qint64 day = floorDiv(point, kDay);
        const qint64 inDay = point - day * kDay;
        const int h = static_cast<int>(inDay / 3600);
        const int m = static_cast<int>(inDay / 60 % 60);
        if (!(weekdays & (1u << weekdayOf(day))))
            at = day * kDay - 1;
        else if (hours && h != hour)
            at = (h > hour ? day : day - 1) * kDay + hour * 3600 + 3599;
        else if (minutes && m != minute)
            at = point - inDay % 3600 - (m > minute ? 0 : 3600) + minute * 60 + 59;
        else
            return point;
    }
    return std::nullopt;
}

bool answersAtAll(const icalrecurrencetype& rule, const icaltimetype& start, qint64& steps)
{
    qint64 looked = 0;
    const bool answers = answersFrom(rule, start, looked);
    steps -= 1 + looked / kLookedPerStep;
    return answers;
}

} // namespace platform::recurrence
