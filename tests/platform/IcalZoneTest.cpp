#include "CalendarZones.h"

#include "platform/IcalRecurrence.h"
#include "platform/IcalZone.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <libical/ical.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

using platform::IcalZone;

namespace {

QByteArray zone(const QByteArray& tzid, const QByteArray& observances)
{
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + observances + "END:VTIMEZONE\r\n";
}

QByteArray standard(const QByteArray& lines)
{
    return "BEGIN:STANDARD\r\n" + lines + "END:STANDARD\r\n";
}

QByteArray daylight(const QByteArray& lines)
{
    return "BEGIN:DAYLIGHT\r\n" + lines + "END:DAYLIGHT\r\n";
}

icalcomponent* parsed(const QByteArray& text)
{
    return icalparser_parse_string(text.constData());
}

IcalZone::Found found(const QByteArray& text)
{
    return IcalZone::find(text, [&] { return parsed(text); });
}

// libical's own zone over the same text: what the table must answer.
class LibicalZone {
public:
    explicit LibicalZone(const QByteArray& text) : zone_(icaltimezone_new())
    {
        icaltimezone_set_component(zone_, parsed(text));
    }
    ~LibicalZone() { icaltimezone_free(zone_, 1); }
    LibicalZone(const LibicalZone&) = delete;
    LibicalZone& operator=(const LibicalZone&) = delete;
    icaltimezone* get() const { return zone_; }

private:
    icaltimezone* zone_;
};

// The standard's reading of wall-clock times, worked out by brute force from
// a zone's offset at every half hour of a span: a time the clocks show twice
// is its first occurrence, a time they skip takes the offset in force before
// the change, that of the last time shown before it.
class StandardReading {
public:
    StandardReading(qint64 from, qint64 to, const std::function<int(qint64)>& offsetAt) : from_(from)
    {
        for (qint64 at = from; at < to; at += step)
            offsets_.push_back(offsetAt(at));
        distinct_ = offsets_;
        std::sort(distinct_.begin(), distinct_.end());
        distinct_.erase(std::unique(distinct_.begin(), distinct_.end()), distinct_.end());
    }

    int offsetOfWall(qint64 wall) const
    {
        for (qint64 shown = wall; shown > wall - 2 * 86400; shown -= step) {
            std::vector<int> occurrences; // the offsets with which it is shown, largest (earliest) first
            for (auto o = distinct_.rbegin(); o != distinct_.rend(); ++o) {
                if (offsetAt(shown - *o) == *o)
                    occurrences.push_back(*o);
            }
            if (!occurrences.empty())
                return shown == wall ? occurrences.front() : occurrences.back();
        }
        ADD_FAILURE() << "no time shown in the two days before " << wall;
        return 0;
    }

private:
    static constexpr qint64 step = 1800;

    std::optional<int> offsetAt(qint64 at) const
    {
        if (at < from_ || (at - from_) % step != 0 || (at - from_) / step >= static_cast<qint64>(offsets_.size()))
            return std::nullopt;
        return offsets_[static_cast<size_t>((at - from_) / step)];
    }

    qint64 from_;
    std::vector<int> offsets_;
    std::vector<int> distinct_;
};

// Every shape of observance that calendar data holds, from writers' real
// zones to the odd but legal: the table must place each instant as libical
// does, across clock changes, and read each wall-clock time as the standard
// does, also in the hours a change repeats or skips.
TEST(IcalZoneTest, AnswersAsLibicalAndTheStandardDoForEveryShapeOfZone)
{
    const QByteArray sundays8to14 = "BYMONTHDAY=8,9,10,11,12,13,14;BYDAY=SU";
    const struct {
        const char* name;
        QByteArray text;
    } zones[] = {
        {"new york", zone("Test/NewYork",
                         daylight("TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nDTSTART:19700308T020000\r\n"
                                  "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n")
                             + standard("TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nDTSTART:19701101T020000\r\n"
                                        "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"))},
        {"outlook, from 1601", zone("W. Europe Standard Time (custom)",
                                   standard("DTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                            "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n")
                                       + daylight("DTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                                  "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"))},
        {"history with UNTIL", zone("Test/History",
                                   daylight("TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nDTSTART:19870405T020000\r\n"
                                            "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z\r\n")
                                       + standard("TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nDTSTART:19671029T020000\r\n"
                                                  "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z\r\n")
                                       + daylight("TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nDTSTART:20070311T020000\r\n"
                                                  "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n")
                                       + standard("TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nDTSTART:20071104T020000\r\n"
                                                  "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"))},
        {"dates listed, across the date line", zone("Test/Listed",
                                                   standard("TZOFFSETFROM:-1100\r\nTZOFFSETTO:-1100\r\nDTSTART:19700101T000000\r\n")
                                                       + daylight("TZOFFSETFROM:-1100\r\nTZOFFSETTO:-1000\r\nDTSTART:20100926T023000\r\n"
                                                                  "RDATE:20100926T023000\r\nRDATE;VALUE=DATE:20110924\r\n")
                                                       + standard("TZOFFSETFROM:-1000\r\nTZOFFSETTO:-1100\r\nDTSTART:20110402T040000\r\n"
                                                                  "RDATE:20110402T140000Z\r\nRDATE;VALUE=DATE:20110601\r\n")
                                                       + daylight("TZOFFSETFROM:-1000\r\nTZOFFSETTO:+1400\r\nDTSTART:20111230T000000\r\n"))},
        {"COUNT and INTERVAL", zone("Test/Counted",
                                   daylight("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:20200101T020000\r\n"
                                            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;COUNT=8\r\n")
                                       + daylight("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:20280402T020000\r\n"
                                                  "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;INTERVAL=3\r\n")
                                       + standard("TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19961027T030000\r\n"
                                                  "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"))},
        {"the Sunday among seven days", zone("Test/Seven",
                                            daylight("TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nDTSTART:19700308T020000\r\n"
                                                     "RRULE:FREQ=YEARLY;BYMONTH=3;" + sundays8to14 + "\r\n")
                                                + standard("TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nDTSTART:19701101T020000\r\n"
                                                           "RRULE:FREQ=YEARLY;BYMONTH=11;BYMONTHDAY=1,2,3,4,5,6,7;BYDAY=SU\r\n"))},
        {"positions in the year, days of the start's month", zone("Test/Positions",
                                                                 daylight("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:19800101T020000\r\n"
                                                                          "RRULE:FREQ=YEARLY;BYDAY=13SU\r\n")
                                                                     + standard("TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19800101T030000\r\n"
                                                                                "RRULE:FREQ=YEARLY;BYDAY=-10SU\r\n")
                                                                     + daylight("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0300\r\nDTSTART:20200610T020000\r\n"
                                                                                "RRULE:FREQ=YEARLY;BYMONTHDAY=12,20;UNTIL=20300101\r\n")
                                                                     + standard("TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0100\r\nDTSTART:20200615T020000\r\n"
                                                                                "RRULE:FREQ=YEARLY;BYMONTHDAY=-1,14\r\n"))},
        {"southern, half hours", zone("Test/Adelaide",
                                     standard("TZOFFSETFROM:+1030\r\nTZOFFSETTO:+0930\r\nDTSTART:20080406T030000\r\n"
                                              "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU\r\n")
                                         + daylight("TZOFFSETFROM:+0930\r\nTZOFFSETTO:+1030\r\nDTSTART:20081005T020000\r\n"
                                                    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=1SU\r\n"))},
        {"no TZOFFSETFROM", zone("Test/Kolkata", standard("TZOFFSETTO:+0530\r\nDTSTART:19700101T000000\r\n"))},
        {"fixed days, leap days, a DATE start", zone("Test/Fixed",
                                                    daylight("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:20000229T020000\r\n"
                                                             "RRULE:FREQ=YEARLY\r\n")
                                                        + standard("TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19900331T030000\r\n"
                                                                   "RRULE:FREQ=YEARLY;BYMONTH=10;BYMONTHDAY=-1\r\n")
                                                        + daylight("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART;VALUE=DATE:20050601\r\n"
                                                                   "RRULE:FREQ=YEARLY;BYMONTH=6;BYDAY=1MO;UNTIL=20250601\r\n"))},
        {"every Sunday of a month, every day of a week", zone("Test/Weekly",
                                                             daylight("TZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nDTSTART:20100103T010000\r\n"
                                                                      "RRULE:FREQ=YEARLY;BYDAY=SU\r\n")
                                                                 + standard("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nDTSTART:20100105T010000\r\n"
                                                                            "RRULE:FREQ=YEARLY;BYDAY=TU\r\n")
                                                                 + daylight("TZOFFSETFROM:+0000\r\nTZOFFSETTO:+0200\r\nDTSTART:20200301T120000\r\n"
                                                                            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=SU\r\n"))},
        {"a hundred rules", zoneWithObservances("Test/Hundred", 100)},
        {"times of day and set positions spelled out", zone("Test/Spelled",
                                                          daylight("TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nDTSTART:16010101T020000\r\n"
                                                                   "RRULE:FREQ=YEARLY;BYDAY=SU;BYMONTH=3;BYSETPOS=2\r\n")
                                                              + standard("TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nDTSTART:19501105T020000\r\n"
                                                                         "RRULE:FREQ=YEARLY;BYMINUTE=0;BYHOUR=2;BYDAY=1SU;BYMONTH=11;BYSECOND=0\r\n")
                                                              + daylight("TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0300\r\nDTSTART:20300101T000000\r\n"
                                                                         "RRULE:FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=1,2,3,4,5,6,7;BYDAY=SA;BYHOUR=23;BYMINUTE=30;BYSETPOS=-1\r\n")
                                                              + standard("TZOFFSETFROM:-0300\r\nTZOFFSETTO:-0500\r\nDTSTART:20300701T000000\r\n"
                                                                         "RRULE:FREQ=YEARLY;BYDAY=SU;BYSETPOS=30,-20\r\n"))},
        // Beyond the table's own arithmetic: libical's expansion works these out.
        {"rules for libical's expansion", zone("Test/Expanded",
                                              daylight("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:16010325T020000\r\n"
                                                       "RRULE:FREQ=MONTHLY;INTERVAL=12;BYDAY=-1SU\r\n")
                                                  + standard("TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\n"
                                                             "RRULE:FREQ=YEARLY;BYWEEKNO=43;BYDAY=SU;UNTIL=20100101T000000Z\r\n")
                                                  + standard("TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:20101031T030000\r\n"
                                                             "RRULE:FREQ=YEARLY;BYMONTH=10,11;BYDAY=-1SU;BYMONTHDAY=25,26,27,28,29,30,31;COUNT=60\r\n"))},
    };
    const int years[] = {1970, 1987, 2006, 2007, 2011, 2024, 2031, 2040};
    for (const auto& shape : zones) {
        SCOPED_TRACE(shape.name);
        const auto ours = found(shape.text).zone;
        ASSERT_EQ(ours->state(), IcalZone::State::usable);
        const LibicalZone theirs(shape.text);
        QStringList differences;
        for (const int year : years) {
            const qint64 from = platform::recurrence::daysFromCivil(year, 1, 1) * 86400;
            const qint64 to = platform::recurrence::daysFromCivil(year + 1, 1, 1) * 86400;
            // Built on the table's own instants, which are checked against libical's below.
            const StandardReading standard(from - 2 * 86400, to + 2 * 86400, [&](qint64 at) { return ours->offsetOfUtc(at); });
            for (qint64 at = from; at < to && differences.size() < 5; at += 1800) {
                icaltimetype utc = platform::recurrence::fromSeconds(at, false);
                const int wanted = icaltimezone_get_utc_offset_of_utc_time(theirs.get(), &utc, nullptr);
                if (ours->offsetOfUtc(at) != wanted)
                    differences << QStringLiteral("instant %1: %2, not %3").arg(at).arg(ours->offsetOfUtc(at)).arg(wanted);
                // The same fields read as a wall-clock time of the zone.
                const int wantedWall = standard.offsetOfWall(at);
                if (ours->offsetOfWall(utc) != wantedWall)
                    differences << QStringLiteral("wall %1-%2-%3 %4:%5: %6, not %7")
                                       .arg(utc.year).arg(utc.month).arg(utc.day).arg(utc.hour).arg(utc.minute)
                                       .arg(ours->offsetOfWall(utc)).arg(wantedWall);
            }
        }
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    }
}

// Every file and item that carries the same text shares one zone, read once
// even when many threads ask for it at once; it is read again only after no
// one holds it any more.
TEST(IcalZoneTest, TheSameTextIsReadOnceAndSharedWhileHeld)
{
    const QByteArray text = zoneWithObservances("Test/Shared", 100);
    std::atomic<int> reads{0};
    auto find = [&](const QByteArray& copy) {
        return IcalZone::find(copy, [&] {
            ++reads;
            return parsed(copy);
        });
    };
    std::vector<IcalZone::Found> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] {
            // Each thread has a copy of its own, as each file has.
            results[i] = find(QByteArray(text.constData(), text.size()));
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(reads, 1);
    int firsts = 0;
    for (const auto& result : results) {
        EXPECT_EQ(result.zone, results[0].zone);
        firsts += result.first ? 1 : 0;
    }
    EXPECT_EQ(firsts, 1) << "one finder reads it; the others share what it found";
    EXPECT_EQ(results[0].zone->state(), IcalZone::State::usable);

    std::shared_ptr<const IcalZone> kept = results[3].zone;
    results.clear();
    EXPECT_EQ(find(text).zone, kept);
    EXPECT_EQ(reads, 1) << "kept while one holds it";
    kept.reset();
    const auto again = find(text);
    EXPECT_TRUE(again.first);
    EXPECT_EQ(reads, 2) << "read again once no one held it";
}

// A zone whose clock changes cost more than a zone may is refused once it has
// spent its share, and keeps nothing of it; so is a zone beyond what all
// zones held at once may have cost, until some of them are let go.
TEST(IcalZoneTest, AZoneBeyondTheBudgetIsRefused)
{
    EXPECT_EQ(found(zoneWithObservances("Test/Eight hundred", 800)).zone->state(), IcalZone::State::refused);
    EXPECT_EQ(found(zoneWithObservances("Test/One hundred", 100)).zone->state(), IcalZone::State::usable);
    const QByteArray fromYearOne = zone("Test/Year one",
        standard("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nDTSTART:00011025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n")
            + daylight("TZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nDTSTART:00010329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"));
    EXPECT_EQ(found(fromYearOne).zone->state(), IcalZone::State::usable) << "two rules over every year are cheap";
    // Rules beyond the table's own arithmetic go to libical's expansion, which
    // costs more: a zone of them is refused sooner, but no rule is refused
    // only for its shape, unless libical cannot expand it in bounded time.
    const struct {
        const char* name;
        QByteArray text;
        IcalZone::State state;
    } shapes[] = {
        {"a change every minute", zone("Test/Minutely", standard("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nDTSTART:19700101T000000\r\n"
                                                                "RRULE:FREQ=MINUTELY\r\n")),
            IcalZone::State::refused},
        {"a change a year, every 8,760 hours", zone("Test/Hours", standard("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\n"
                                                                                "DTSTART:19700101T000000\r\nRRULE:FREQ=HOURLY;INTERVAL=8760\r\n")),
            IcalZone::State::usable},
        {"a hundred rules for the expansion", zoneWithObservances("Test/Expanded hundred", 100, 1600, true), IcalZone::State::refused},
        {"four rules for the expansion", zoneWithObservances("Test/Expanded four", 4, 1600, true), IcalZone::State::usable},
        {"the expansion from year one", zoneWithObservances("Test/Expanded year one", 2, 1, true), IcalZone::State::unusable},
        {"a rule libical searches without end", zone("Test/Never", standard("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\n"
                                                                           "DTSTART:19700101T000000\r\nRRULE:FREQ=YEARLY;BYMONTH=2,4;BYMONTHDAY=31\r\n")),
            IcalZone::State::unusable},
        {"a rule that never matches", zone("Test/No match", standard("TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\n"
                                                                    "DTSTART:19700101T000000\r\nRRULE:FREQ=YEARLY;BYMONTH=2,4;BYMONTHDAY=30;BYDAY=SU\r\n")),
            IcalZone::State::usable},
    };
    for (const auto& shape : shapes)
        EXPECT_EQ(found(shape.text).zone->state(), shape.state) << shape.name;

    // Each of these costs about a tenth of what all zones may hold at once.
    std::vector<std::shared_ptr<const IcalZone>> held;
    int refused = 0;
    for (int i = 0; i < 11; ++i) {
        held.push_back(found(zoneWithObservances("Test/Held " + QByteArray::number(i), 100)).zone);
        refused += held.back()->state() == IcalZone::State::refused ? 1 : 0;
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(held.back()->state(), IcalZone::State::refused);
    held.erase(held.begin());
    held.pop_back();
    EXPECT_EQ(found(zoneWithObservances("Test/Held 10", 100)).zone->state(), IcalZone::State::usable)
        << "room again once others are let go";
}

} // namespace
