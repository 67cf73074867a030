#pragma once

#include <QByteArray>

// A VTIMEZONE of a name no system knows, with this many observances: pairs of
// a summer and a winter rule, a pair for each year from firstYear on, each
// rule yearly and without end (legal, and every rule stays in force). 800
// observances make about 106 KB.
inline QByteArray zoneWithObservances(const QByteArray& tzid, int observances, int firstYear = 1600)
{
    QByteArray zone = "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n";
    for (int i = 0; i < observances; ++i) {
        const bool summer = i % 2 == 0;
        const QByteArray kind = summer ? "DAYLIGHT" : "STANDARD";
        zone += "BEGIN:" + kind + "\r\nTZOFFSETFROM:" + (summer ? "+0100" : "+0200") + "\r\nTZOFFSETTO:"
            + (summer ? "+0200" : "+0100") + "\r\nDTSTART:" + QByteArray::number(firstYear + i / 2)
            + (summer ? "0329T020000" : "1025T030000") + "\r\nRRULE:FREQ=YEARLY;BYMONTH=" + (summer ? "3" : "10")
            + ";BYDAY=-1SU\r\nEND:" + kind + "\r\n";
    }
    return zone + "END:VTIMEZONE\r\n";
}
