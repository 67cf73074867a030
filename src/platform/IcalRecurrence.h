#pragma once

// Repeat rules of calendar files, run through libical on a budget of steps:
// the iterator is never asked to search further than the steps pay for.

#include <QByteArray>
#include <QtGlobal>

#include <libical/ical.h>

#include <algorithm>
#include <optional>

namespace platform::recurrence {

constexpr qint64 kDay = 86400;

inline bool isNull(const icaltimetype& t)
{
    return icaltime_is_null_time(t) || !icaltime_is_valid_time(t);
}

// Wall-clock arithmetic on the proleptic Gregorian calendar, for any year:
// libical's own answer is -1 before 1902.
qint64 daysFromCivil(qint64 y, int m, int d);
// Seconds since 1970 of a wall-clock value read as UTC.
qint64 secondsOf(const icaltimetype& t);
icaltimetype fromSeconds(qint64 seconds, bool isDate);
bool isLeap(qint64 year);
// The Gregorian count for every year, as libical's iterator counts them; its
// own day count for a month is Julian before 1753.
int daysInMonth(qint64 year, int month);
// Of a day counted from 1970, as daysFromCivil counts it; Sunday is 0.
int weekdayOf(qint64 day);

bool isSubDaily(icalrecurrencetype_frequency freq);
// The rules that the expansion can run within bounded time: those the
// standard allows, and, below daily frequency, only those whose next match is
// never far away. A date-only start takes no time of day from its rule.
bool isExpandable(const icalrecurrencetype& rule, const icaltimetype& start);
// A zone's observance whose changes a zone works out by its own arithmetic:
// one day a year at one time of day, given by its month, a weekday and its
// position, days of the month (the old "the Sunday among these seven days"
// form) or positions in the year's set of such days.
bool isYearlyObservance(const icalrecurrencetype& rule);
// The years from a yearly rule's start to its first occurrence, when that is
// at most maxYears; found without the search through every year up to 20000
// that libical makes before it gives up on a rule. Each year tried costs steps.
std::optional<int> yearsToFirst(icalrecurrencetype rule, const icaltimetype& start, int maxYears, qint64& steps);
// The rule as text without UNTIL and COUNT, which the store keeps instead of
// libical's few kilobytes of parsed rule; empty when the text would not read
// back to the same rule.
QByteArray ruleText(icalrecurrencetype rule);
// The rule with every BY list in rising order and each value once. The
// standard reads a list as a set; libical walks it in the order written, and
// answers out of order or twice otherwise.
icalrecurrencetype normalized(icalrecurrencetype rule);
// Whether libical, having answered `at` for a normalized rule, holds every
// list it walks at the list's first value again: from a start that does not,
// it may answer its first few times out of order or twice; from such an
// answer on it answers in order.
bool isSteady(const icalrecurrencetype& rule, const icaltimetype& at);
// The last point of the rule's interval grid, counted from its start, that
// lies at least one interval before `want`; the rule's occurrences from that
// point on are the same as those of the whole rule. For daily and longer
// periods, whose days the start decides.
icaltimetype gridPointBefore(const icalrecurrencetype& rule, const icaltimetype& start, const icaltimetype& want);
// Where libical may begin a normalized rule below daily frequency, in place
// of its start, and still answer from there on as it does from the start:
// the last point at or before `want` (seconds) that matches the rule and
// holds each listed hour, minute and second at the list's first value, not
// before the rule's first steady answer `steady`. libical counts such a
// rule's grid from the start with those fields set so, and loses the first
// matches of a start that is not such a point. None when there is no such
// point; each point tried costs a step.
std::optional<qint64> subDailyStart(const icalrecurrencetype& rule, const icaltimetype& start, qint64 steady,
    qint64 want, qint64& steps);

// Whether libical answers the rule at all, from its start to the end of
// 2582, after which it answers nothing: worked out from the calendar, where
// libical searches millennia for a first match that a rule never has, or
// answers nothing at every query. For rules below yearly frequency, read as
// libical reads them: a monthly rule's BYSETPOS counts days, not times, and
// a weekly or daily rule's is left aside; a daily rule's days counted from
// the month's end never match; a weekly rule's weeks run from the one where
// libical moves the start to the first weekday the rule names; below daily
// frequency the rule runs on the grid subDailyStart works from. Every few
// dozen months or points looked at cost a step.
bool answersAtAll(const icalrecurrencetype& rule, const icaltimetype& start, qint64& steps);

// What the iterator's search costs: for every period of the rule's frequency
// it passes, one step per time of day it tries, and at least one per answer.
struct Cost {
    qint64 periodSeconds = 1;
    qint64 perPeriod = 1;

    qint64 stepsFor(qint64 seconds) const { return seconds * perPeriod / periodSeconds; }
    // libical searches a period whole: only whole periods can be paid for.
    qint64 secondsFor(qint64 steps) const { return steps / perPeriod * periodSeconds; }
};

Cost costOf(const icalrecurrencetype& rule);

// Making an iterator: more for a yearly rule whose first occurrence libical
// has to search years for.
constexpr qint64 kIteratorSteps = 4;
constexpr qint64 kStepsPerYearSearched = 60;

enum class WalkEnd { done, stopped, outOfSteps };

// Runs a rule from dtstart, or from a later point of its grid, up to `last`
// and hands each answer to visit, which answers false to stop. The steps pay
// for the search: the iterator is never asked to look beyond what they cover,
// so even a rule that never matches costs no more than they allow.
template <class Visit>
WalkEnd walk(icalrecurrencetype rule, const icaltimetype& dtstart, const std::optional<icaltimetype>& from,
    icaltimetype last, qint64 setupSteps, qint64& steps, Visit&& visit)
{
    const Cost cost = costOf(rule);
    const icaltimetype origin = from ? *from : dtstart;
    const qint64 affordable = cost.secondsFor(steps - setupSteps);
    if (affordable <= 0) {
        steps = 0;
        return WalkEnd::outOfSteps;
    }
    bool limited = false;
    const qint64 reach = secondsOf(origin) + affordable;
    if (secondsOf(last) > reach) {
        last = fromSeconds(reach, origin.is_date);
        limited = true;
    }
    if (!isNull(rule.until) && icaltime_compare(rule.until, last) < 0) {
        last = rule.until;
        limited = false;
    }
    if (icaltime_compare(last, origin) < 0)
        return WalkEnd::done;
    rule.until = last;
    rule.count = 0;
    steps -= setupSteps;
    icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
    if (!it)
        return WalkEnd::done;
    if (from && !icalrecur_iterator_set_start(it, *from)) {
        icalrecur_iterator_free(it);
        return WalkEnd::done;
    }
    qint64 previous = secondsOf(origin);
    WalkEnd ended = WalkEnd::done;
    for (;;) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next)) {
            steps -= cost.stepsFor(std::max<qint64>(secondsOf(last) - previous, 0));
            ended = limited ? WalkEnd::outOfSteps : WalkEnd::done;
            break;
        }
        // An answer out of order or repeated is still handed on; each costs a
        // step, so an iterator that stands still runs out of them.
        const qint64 at = secondsOf(next);
        steps -= std::max<qint64>(1, cost.stepsFor(at - previous));
        previous = std::max(previous, at);
        if (!visit(next)) {
            ended = WalkEnd::stopped;
            break;
        }
        if (steps <= 0) {
            ended = WalkEnd::outOfSteps;
            break;
        }
    }
    icalrecur_iterator_free(it);
    steps = std::max<qint64>(steps, 0);
    return ended;
}

} // namespace platform::recurrence
