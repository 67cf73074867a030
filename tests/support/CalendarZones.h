#pragma once

#include <QByteArray>
#include <QList>

// A VTIMEZONE of a name no system knows, with this many observances: pairs of
// a summer and a winter rule, a pair for each year from firstYear on, each
// rule yearly and without end (legal, and every rule stays in force). 800
// observances make about 106 KB. Spelled as a rule of every twelfth month,
// the same changes are beyond a zone's own arithmetic.
inline QByteArray zoneWithObservances(const QByteArray& tzid, int observances, int firstYear = 1600, bool monthly = false)
{
    QByteArray zone = "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n";
    const QByteArray frequency = monthly ? "FREQ=MONTHLY;INTERVAL=12" : "FREQ=YEARLY;BYMONTH=";
    for (int i = 0; i < observances; ++i) {
        const bool summer = i % 2 == 0;
        const QByteArray kind = summer ? "DAYLIGHT" : "STANDARD";
        zone += "BEGIN:" + kind + "\r\nTZOFFSETFROM:" + (summer ? "+0100" : "+0200") + "\r\nTZOFFSETTO:"
            + (summer ? "+0200" : "+0100") + "\r\nDTSTART:" + QByteArray::number(firstYear + i / 2).rightJustified(4, '0')
            + (summer ? "0329T020000" : "1025T030000") + "\r\nRRULE:" + frequency
            + (monthly ? "" : (summer ? "3" : "10")) + ";BYDAY=-1SU\r\nEND:" + kind + "\r\n";
    }
    return zone + "END:VTIMEZONE\r\n";
}

// One city's clock changes as a calendar writer spells them in its VTIMEZONE.
struct WrittenZone {
    const char* writer;
    QByteArray tzid;
    QByteArray text; // empty when the file carries none
};

inline QByteArray observance(const QByteArray& kind, const QByteArray& lines)
{
    return "BEGIN:" + kind + "\r\n" + lines + "END:" + kind + "\r\n";
}

inline QByteArray vtimezone(const QByteArray& tzid, const QByteArray& observances)
{
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + observances + "END:VTIMEZONE\r\n";
}

// New York (changes on the second Sunday of March and the first of November)
// as writers send it, under names no system database holds, except khal's,
// which always carries the database's own name.
inline QList<WrittenZone> newYorkAsWritten()
{
    const QByteArray outlookOld = "(GMT-05.00) Eastern Time (US & Canada)";
    const QByteArray bySetPos = "(UTC-05:00) Eastern Time (US & Canada)";
    return {
        {"Outlook", "Eastern Standard Time",
            vtimezone("Eastern Standard Time",
                observance("STANDARD", "DTSTART:16011104T020000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\n"
                                       "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n")
                    + observance("DAYLIGHT", "DTSTART:16010311T020000\r\nRRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\n"
                                             "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"))},
        {"old Outlook", outlookOld,
            vtimezone(outlookOld,
                observance("STANDARD", "DTSTART:16010101T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                                       "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11\r\n")
                    + observance("DAYLIGHT", "DTSTART:16010101T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
                                             "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3\r\n"))},
        {"Notes", "Eastern",
            vtimezone("Eastern",
                observance("STANDARD", "DTSTART:19501105T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                                       "RRULE:FREQ=YEARLY;BYMINUTE=0;BYHOUR=2;BYDAY=1SU;BYMONTH=11\r\n")
                    + observance("DAYLIGHT", "DTSTART:19500312T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
                                             "RRULE:FREQ=YEARLY;BYMINUTE=0;BYHOUR=2;BYDAY=2SU;BYMONTH=3\r\n"))},
        {"BYSETPOS", bySetPos,
            vtimezone(bySetPos,
                observance("STANDARD", "DTSTART:16010101T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                                       "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=SU;BYMONTH=11;BYSETPOS=1\r\n")
                    + observance("DAYLIGHT", "DTSTART:16010101T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
                                             "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=SU;BYMONTH=3;BYSETPOS=2\r\n"))},
        {"Google, renamed", "New York (Google)",
            vtimezone("New York (Google)",
                "X-LIC-LOCATION:America/New_York\r\n"
                    + observance("DAYLIGHT", "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
                                             "DTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n")
                    + observance("STANDARD", "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
                                             "DTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"))},
        {"dates listed", "New York (listed)",
            vtimezone("New York (listed)",
                observance("DAYLIGHT", "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\nDTSTART:20250309T020000\r\n"
                                       "RDATE:20260308T020000\r\nRDATE:20270314T020000\r\n")
                    + observance("STANDARD", "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
                                             "DTSTART:20251102T020000\r\nRDATE:20261101T020000,20271107T020000\r\n"))},
        // khal writes each change at the local time after it.
        {"khal", "America/New_York",
            vtimezone("America/New_York",
                observance("DAYLIGHT", "DTSTART;VALUE=DATE-TIME:20260308T030000\r\nTZNAME:EDT\r\nTZOFFSETFROM:-0500\r\n"
                                       "TZOFFSETTO:-0400\r\n")
                    + observance("STANDARD", "DTSTART;VALUE=DATE-TIME:20261101T010000\r\nTZNAME:EST\r\n"
                                             "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"))},
        {"database name", "America/New_York", {}},
    };
}

// Berlin (changes on the last Sundays of March and October), the same way.
inline QList<WrittenZone> berlinAsWritten()
{
    const QByteArray outlookOld = "(GMT+01.00) Amsterdam / Berlin / Bern / Rome / Stockholm / Vienna";
    const QByteArray bySetPos = "(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna";
    return {
        {"Outlook", "W. Europe Standard Time",
            vtimezone("W. Europe Standard Time",
                observance("STANDARD", "DTSTART:16011028T030000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
                                       "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n")
                    + observance("DAYLIGHT", "DTSTART:16010325T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
                                             "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"))},
        {"old Outlook", outlookOld,
            vtimezone(outlookOld,
                observance("STANDARD", "DTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                       "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\n")
                    + observance("DAYLIGHT", "DTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                             "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\n"))},
        {"Notes", "W. Europe",
            vtimezone("W. Europe",
                observance("STANDARD", "DTSTART:19501029T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                       "RRULE:FREQ=YEARLY;BYMINUTE=0;BYHOUR=3;BYDAY=-1SU;BYMONTH=10\r\n")
                    + observance("DAYLIGHT", "DTSTART:19500326T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                             "RRULE:FREQ=YEARLY;BYMINUTE=0;BYHOUR=2;BYDAY=-1SU;BYMONTH=3\r\n"))},
        {"BYSETPOS", bySetPos,
            vtimezone(bySetPos,
                observance("STANDARD", "DTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                       "RRULE:FREQ=YEARLY;BYDAY=SU;BYMONTH=10;BYSETPOS=-1\r\n")
                    + observance("DAYLIGHT", "DTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                             "RRULE:FREQ=YEARLY;BYDAY=SU;BYMONTH=3;BYSETPOS=-1\r\n"))},
        {"Google, renamed", "Berlin (Google)",
            vtimezone("Berlin (Google)",
                "X-LIC-LOCATION:Europe/Berlin\r\n"
                    + observance("DAYLIGHT", "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
                                             "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n")
                    + observance("STANDARD", "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
                                             "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"))},
        {"dates listed", "Berlin (listed)",
            vtimezone("Berlin (listed)",
                observance("DAYLIGHT", "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:20250330T020000\r\n"
                                       "RDATE:20260329T020000,20270328T020000\r\n")
                    + observance("STANDARD", "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
                                             "DTSTART:20251026T030000\r\nRDATE:20261025T030000\r\nRDATE:20271031T030000\r\n"))},
        {"khal", "Europe/Berlin",
            vtimezone("Europe/Berlin",
                observance("DAYLIGHT", "DTSTART;VALUE=DATE-TIME:20260329T030000\r\nTZNAME:CEST\r\nTZOFFSETFROM:+0100\r\n"
                                       "TZOFFSETTO:+0200\r\n")
                    + observance("STANDARD", "DTSTART;VALUE=DATE-TIME:20261025T020000\r\nTZNAME:CET\r\n"
                                             "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"))},
        {"database name", "Europe/Berlin", {}},
    };
}
