#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <libical/ical.h>

namespace platform {

// A VTIMEZONE of calendar data, read once for every file and item that carries
// the same text (synchronisers and the calendar service give each item its
// own copy) and kept while one of them holds it. Its clock changes are worked
// out once, on a budget, into a table that never changes afterwards, so any
// number of threads may read it at once; libical's own zones expand every
// copy again, search the years with its costly calendar and hold one lock for
// all zones while they do. The table works the usual yearly rules out by its
// own arithmetic and leaves any other rule to libical's expansion, which
// costs more of the budget.
class IcalZone {
public:
    enum class State {
        usable,
        unreadable, // libical could not parse it
        unusable,   // some rule cannot be expanded in bounded time
        refused,    // its clock changes cost more than a zone may, or than all zones held at once
    };

    struct Found {
        std::shared_ptr<const IcalZone> zone;
        bool first = false; // this call read it; the others share what it found
    };
    // The zone of this VTIMEZONE text. Its first finder reads it with `read`,
    // which hands over a parsed VTIMEZONE (or nothing); finders of the same
    // text meanwhile wait for that.
    static Found find(const QByteArray& text, const std::function<icalcomponent*()>& read);

    // What one zone may spend: a step for each clock change of its table, and
    // for each year of a rule that brings none; more for libical's expansion.
    static constexpr qint64 zoneSteps = 200000;
    // What all zones held at once may have spent.
    static constexpr qint64 heldSteps = 1000000;
    // The table ends with this year, as libical's does.
    static constexpr int lastYear = 2582;

    ~IcalZone();
    IcalZone(const IcalZone&) = delete;
    IcalZone& operator=(const IcalZone&) = delete;

    State state() const { return state_; }

    // Seconds to add to UTC for a wall-clock time of the zone; a time a clock
    // change repeats is its first occurrence, one it skips is read with the
    // offset before the change.
    int offsetOfWall(const icaltimetype& wall) const;
    // The same for an instant, in seconds since 1970.
    int offsetOfUtc(qint64 seconds) const;

    // One clock change: from the previous offset to the new one.
    struct Change {
        qint64 at = 0; // UTC, seconds since 1970
        qint32 offset = 0;
        qint32 previous = 0;
    };

private:
    IcalZone() = default;
    void build(icalcomponent* component);

    std::once_flag once_;
    State state_ = State::unusable;
    std::vector<Change> changes_; // by time
    qint64 held_ = 0;
};

} // namespace platform
