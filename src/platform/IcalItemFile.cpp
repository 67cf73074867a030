#include "platform/IcalItemFile.h"

#include "platform/IcalRecurrence.h"
#include "platform/IcalZone.h"
#include "platform/WallClock.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace platform {

namespace {

using namespace recurrence;

// Bounds within one query: occurrences of one series.
constexpr int kMaxSeriesOccurrences = 2000;
// Bounds on reading one file: steps for checking rules and turning COUNT into
// an end, in all and per rule, and the lines (or listed values) of one
// component handed to libical.
constexpr qint64 kParseSteps = 200000;
constexpr qint64 kCountSteps = 50000;
constexpr int kMaxComponentWeight = 20000;
constexpr int kMaxComponentDepth = 16;
constexpr int kMaxWarnings = 20;
constexpr int kMaxDays = 36525;
// A yearly rule may first match this long after its start.
constexpr int kMaxYearsToFirst = 40;

using Zone = IcalItemFile::Zone;

// Text values are UTF-8 by the standard; older writers used Latin-1.
QString decodeText(const char* raw)
{
    if (!raw)
        return {};
    const QByteArray bytes = QByteArray::fromRawData(raw, static_cast<qsizetype>(qstrlen(raw)));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

std::optional<QString> textOf(icalcomponent* component, icalproperty_kind kind)
{
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return std::nullopt;
    const icalvalue* value = icalproperty_get_value(property);
    if (!value)
        return std::nullopt;
    switch (icalvalue_isa(value)) {
    case ICAL_TEXT_VALUE:
        return decodeText(icalvalue_get_text(value));
    case ICAL_URI_VALUE:
        return decodeText(icalvalue_get_uri(value));
    default:
        return std::nullopt;
    }
}

QDate dateOf(const icaltimetype& t)
{
    return QDate(t.year, t.month, t.day);
}

icaltimetype wallFrom(const QDateTime& local, bool isDate)
{
    icaltimetype t = icaltime_null_time();
    const QDate d = local.date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    if (isDate) {
        t.is_date = 1;
    } else {
        const QTime time = local.time();
        t.hour = time.hour();
        t.minute = time.minute();
        t.second = time.second();
    }
    return t;
}

QDateTime instantOf(const icaltimetype& t, const Zone& zone)
{
    const QDate date = dateOf(t);
    if (!date.isValid())
        return {};
    if (t.is_date)
        return date.startOfDay().toUTC();
    const QTime time(t.hour, t.minute, std::min(t.second, 59));
    if (!time.isValid())
        return {};
    switch (zone.kind) {
    case Zone::Kind::utc:
        return QDateTime(date, time, Qt::UTC);
    case Zone::Kind::file:
        return QDateTime::fromSecsSinceEpoch(secondsOf(t) - zone.file->offsetOfWall(t), Qt::UTC);
    case Zone::Kind::named:
        return instantOfWallClock(date, time, zone.named);
    case Zone::Kind::floating:
        break;
    }
    return instantOfWallClock(date, time, std::nullopt);
}

icaltimetype wallOf(const QDateTime& utc, const Zone& zone, bool isDate)
{
    if (isDate)
        return wallFrom(utc.toLocalTime(), true);
    switch (zone.kind) {
    case Zone::Kind::utc:
        return wallFrom(utc, false);
    case Zone::Kind::file: {
        const qint64 seconds = utc.toSecsSinceEpoch();
        return fromSeconds(seconds + zone.file->offsetOfUtc(seconds), false);
    }
    case Zone::Kind::named:
        return wallFrom(utc.toTimeZone(zone.named), false);
    case Zone::Kind::floating:
        break;
    }
    return wallFrom(utc.toLocalTime(), false);
}

// A name that the system's zone database may hold: no absolute path, no "..",
// nothing that would make the lookup open anything outside the database.
bool isPlainZoneName(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_+\\-]*(/[A-Za-z0-9_+\\-]+)*$"));
    return id.size() <= 64 && pattern.match(id).hasMatch();
}

// libical names the zones it carries after the database's, behind a prefix;
// calendar services and the tools built on libical write those names.
QString withoutLibraryPrefix(const QString& id)
{
    for (const QLatin1String prefix : {QLatin1String("/freeassociation.sourceforge.net/Tzfile/"),
             QLatin1String("/freeassociation.sourceforge.net/")}) {
        if (id.startsWith(prefix))
            return id.mid(prefix.size());
    }
    return id;
}

// The system's zone of that name, when its database has one. Qt alone would
// take any word of three letters for a rule of its own, at UTC.
std::optional<QTimeZone> systemZone(const QString& name)
{
    const QString id = withoutLibraryPrefix(name);
    if (!isPlainZoneName(id))
        return std::nullopt;
    static std::mutex mutex;
    static QHash<QString, bool> known;
    std::lock_guard lock(mutex);
    auto found = known.constFind(id);
    if (found == known.cend()) {
        QFile file(qEnvironmentVariable("TZDIR", QStringLiteral("/usr/share/zoneinfo")) + QLatin1Char('/') + id);
        const bool isZone = QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly) && file.read(4) == "TZif";
        found = known.insert(id, isZone && QTimeZone(id.toUtf8()).isValid());
    }
    return *found ? std::optional(QTimeZone(id.toUtf8())) : std::nullopt;
}

// ---- the file's components

// libical's own string reader searches the whole rest of the text for every
// chunk of a line, which takes minutes on a long unfolded line; this one hands
// out each chunk in time proportional to its size.
struct Source {
    const char* position;
    const char* end;
};

char* nextChunk(char* out, size_t size, void* data)
{
    auto* source = static_cast<Source*>(data);
    if (source->position >= source->end || size < 2)
        return nullptr;
    size_t count = std::min(size - 1, static_cast<size_t>(source->end - source->position));
    if (const void* newline = std::memchr(source->position, '\n', count))
        count = static_cast<size_t>(static_cast<const char*>(newline) - source->position) + 1;
    std::memcpy(out, source->position, count);
    out[count] = '\0';
    source->position += count;
    return out;
}

enum class Kind { event, todo, zone, other };

// How libical reads a component whose END lines are missing or wrong:
// lines left out of the file's bytes and END lines put in.
struct Mend {
    struct Splice {
        qsizetype at = 0;    // in the file
        qint32 skip = 0;     // bytes left out from there
        qint32 inserted = 0; // where its text, read in their place, ends in `inserted`
    };
    QList<Splice> splices; // in the file's order
    QByteArray inserted;
    QString problem; // what was wrong, for the file's log; none past the lines it shows

    void add(qsizetype at, qsizetype skip, const QByteArray& insert)
    {
        // A run of lines left out is one splice: a hostile file may hold little else.
        if (!splices.isEmpty() && insert.isEmpty() && splices.last().at + splices.last().skip == at)
            splices.last().skip += static_cast<qint32>(skip);
        else
            splices.append({at, static_cast<qint32>(skip), static_cast<qint32>(inserted.size() + insert.size())});
        inserted += insert;
    }
};

// One component of the file as its byte range: a child of a VCALENDAR, or a
// VEVENT or VTODO standing alone.
struct Block {
    qsizetype begin = 0;
    qsizetype end = 0;
    Kind kind = Kind::other;
    bool tooLarge = false;
    std::shared_ptr<const Mend> mend; // none when intact
};

// The text libical reads for a block: a view into the file's bytes, or a copy
// with its END lines mended.
QByteArray textOf(const QByteArray& bytes, const Block& block)
{
    const char* data = bytes.constData();
    if (!block.mend || block.mend->splices.isEmpty())
        return QByteArray::fromRawData(data + block.begin, block.end - block.begin);
    QByteArray text;
    text.reserve(block.end - block.begin + 64);
    qsizetype at = block.begin;
    qint32 inserted = 0;
    for (const Mend::Splice& splice : block.mend->splices) {
        text.append(data + at, splice.at - at);
        text.append(block.mend->inserted.constData() + inserted, splice.inserted - inserted);
        inserted = splice.inserted;
        at = splice.at + splice.skip;
    }
    text.append(data + at, block.end - at);
    return text;
}

icalcomponent* parseText(const QByteArray& text)
{
    Source source{text.constData(), text.constData() + text.size()};
    icalparser* parser = icalparser_new();
    if (!parser)
        return nullptr;
    icalparser_set_gen_data(parser, &source);
    icalcomponent* component = icalparser_parse(parser, nextChunk);
    icalparser_free(parser);
    return component;
}

icalcomponent* parseBlock(const QByteArray& bytes, const Block& block)
{
    return parseText(textOf(bytes, block));
}

// The start of a content line, unfolded, up to `limit` bytes.
QByteArray unfolded(const char* data, qsizetype begin, qsizetype end, qsizetype limit)
{
    QByteArray head;
    for (qsizetype i = begin; i < end && head.size() < limit; ++i) {
        if (data[i] == '\r' || data[i] == '\n') {
            while (i + 1 < end && (data[i + 1] == '\r' || data[i + 1] == '\n'))
                ++i;
            ++i; // the space or tab that folds the line
            continue;
        }
        head.append(data[i]);
    }
    return head;
}

QByteArray lineHead(const char* data, qsizetype begin, qsizetype end, qsizetype limit)
{
    return unfolded(data, begin, end, limit).toUpper();
}

// Where the content line that starts at `begin` ends, with its folded continuations.
qsizetype lineEnd(const char* data, qsizetype begin, qsizetype size)
{
    qsizetype end = begin;
    for (;;) {
        const void* newline = std::memchr(data + end, '\n', static_cast<size_t>(size - end));
        end = newline ? static_cast<const char*>(newline) - data + 1 : size;
        if (end >= size || (data[end] != ' ' && data[end] != '\t'))
            return end;
    }
}

// The kinds of component a calendar holds directly.
bool isTopLevel(const QByteArray& name)
{
    return name == "VEVENT" || name == "VTODO" || name == "VJOURNAL" || name == "VFREEBUSY" || name == "VTIMEZONE";
}

// A clock change (STANDARD, DAYLIGHT) holds no component and an alarm no other
// alarm: a BEGIN inside one means its END is missing.
bool mayHold(const QByteArray& outer, const QByteArray& inner)
{
    if (outer == "STANDARD" || outer == "DAYLIGHT")
        return false;
    return outer != "VALARM" || inner != "VALARM";
}

// Bytes of the file as a log line shows them.
QString shown(const QByteArray& text)
{
    constexpr qsizetype limit = 60;
    QByteArray printable = text.left(limit);
    for (char& c : printable) {
        if (static_cast<uchar>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return QString::fromUtf8(printable) + (text.size() > limit ? QStringLiteral("...") : QString());
}

// The file's components, found by their BEGIN and END lines alone, so that
// libical only ever holds one of them. Nothing when no component is complete.
// A component too large or too deep to hand to libical is marked, not read.
// One whose END line is missing or names another kind ends where the next
// component or calendar begins, where its calendar ends or with the file, and
// is read with proper END lines; so are the components nested in it.
std::optional<QList<Block>> outline(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    QList<QByteArray> open;
    int deeper = 0; // nesting beyond what `open` keeps
    std::optional<Block> current;
    qsizetype currentDepth = 0;
    int weight = 0;
    bool complete = false;
    QList<Block> blocks;
    // The current component's damage: how libical reads it, whether and what
    // was wrong. Past the lines a file's log shows, what was wrong is only counted.
    Mend mend;
    bool damaged = false;
    QString problem;
    QByteArray strayEnd; // its last END line at its own level that closed nothing
    int described = 0;

    // "a VTODO", or "a VALARM in a VEVENT": what is open at that depth.
    auto subject = [&](qsizetype depth) {
        QString text = QStringLiteral("a ") + shown(open[depth - 1]);
        if (depth > currentDepth)
            text += QStringLiteral(" in a ") + shown(open[depth - 2]);
        return text;
    };
    // Said of the components that are read, of their own END before their parts'.
    auto note = [&](const auto& text, bool own = false) {
        damaged = true;
        if ((problem.isEmpty() || own) && current->kind != Kind::other && described < kMaxWarnings)
            problem = text();
    };
    auto splice = [&](qsizetype at, qsizetype skip, const QByteArray& insert) {
        damaged = true;
        if (!current->tooLarge && current->kind != Kind::other) // never read
            mend.add(at, skip, insert);
    };
    // Ends what is open from `index` on, innermost first, before `at`.
    auto closeFrom = [&](qsizetype index, qsizetype at) {
        QByteArray lines = at > 0 && data[at - 1] != '\n' ? "\r\n" : "";
        for (qsizetype i = open.size() - 1; i >= index; --i)
            lines += "END:" + open[i] + "\r\n";
        if (index < open.size())
            splice(at, 0, lines);
        open.resize(index);
    };
    auto finish = [&](qsizetype end) {
        current->end = end;
        if (damaged) {
            if (current->kind != Kind::other) {
                described += problem.isEmpty() ? 0 : 1;
                mend.problem = std::move(problem);
                current->mend = std::make_shared<const Mend>(std::move(mend));
            }
            mend = {};
            problem.clear();
            strayEnd.clear();
            damaged = false;
        }
        blocks.append(std::move(*current));
        current.reset();
    };
    // The current component ends before `at` without an END line of its own.
    auto cut = [&](qsizetype at, const QString& where) {
        note(
            [&] {
                return subject(currentDepth)
                    + (strayEnd.isEmpty() ? QStringLiteral(" has no END line")
                                          : QStringLiteral(" ends with \"%1\"").arg(shown(strayEnd)))
                    + QStringLiteral(", read up to ") + where;
            },
            true);
        closeFrom(currentDepth - 1, at);
        deeper = 0;
        finish(at);
    };

    // Some writers put a byte order mark first.
    for (qsizetype begin = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0; begin < size;) {
        const qsizetype end = lineEnd(data, begin, size);
        const qsizetype lineBegin = begin;
        begin = end;
        const char first = static_cast<char>(data[lineBegin] & ~0x20);
        const char second = lineBegin + 1 < end ? static_cast<char>(data[lineBegin + 1] & ~0x20) : '\0';
        if (current) {
            ++weight;
            if ((first == 'R' && second == 'R') || (first == 'E' && second == 'X')) {
                const QByteArray name = lineHead(data, lineBegin, end, 8);
                if (name.startsWith("RRULE") || name.startsWith("EXRULE"))
                    weight += 16; // libical keeps a few kilobytes per rule
            }
            if ((first == 'R' && second == 'D') || (first == 'E' && second == 'X'))
                weight += static_cast<int>(std::min<qsizetype>(
                    std::count(data + lineBegin, data + end, ','), kMaxComponentWeight));
            if (weight > kMaxComponentWeight)
                current->tooLarge = true;
        }
        if (first != 'B' && first != 'E')
            continue;
        const QByteArray head = lineHead(data, lineBegin, end, 80);
        const bool isBegin = head.startsWith("BEGIN:") || head.startsWith("BEGIN;");
        const bool isEnd = head.startsWith("END:") || head.startsWith("END;");
        if (!isBegin && !isEnd)
            continue;
        const QByteArray name = head.mid(head.indexOf(':') + 1).trimmed();
        if (isBegin) {
            if (name == "VCALENDAR") {
                if (current)
                    cut(lineBegin, QStringLiteral("the next calendar"));
                open.clear();
                deeper = 0;
            } else if (current && isTopLevel(name)) {
                cut(lineBegin, QStringLiteral("the next component"));
            } else if (current && deeper == 0) {
                while (open.size() > currentDepth && !mayHold(open.last(), name)) {
                    note([&] {
                        return subject(open.size()) + QStringLiteral(" has no END line, read up to the next ")
                            + shown(name);
                    });
                    closeFrom(open.size() - 1, lineBegin);
                }
            }
            if (open.size() >= kMaxComponentDepth) {
                ++deeper;
                if (current)
                    current->tooLarge = true;
                continue;
            }
            open.append(name);
            const bool standalone = open.size() == 1 && (name == "VEVENT" || name == "VTODO");
            const bool child = open.size() == 2 && open.first() == "VCALENDAR";
            if (!current && (standalone || child)) {
                current = Block{lineBegin, 0,
                    name == "VEVENT"          ? Kind::event
                        : name == "VTODO"     ? Kind::todo
                        : name == "VTIMEZONE" ? Kind::zone
                                              : Kind::other,
                    false, {}};
                currentDepth = open.size();
                weight = 0;
            }
            continue;
        }
        if (deeper > 0) {
            --deeper;
            continue;
        }
        const qsizetype match = open.lastIndexOf(name);
        if (match < 0) {
            if (!current)
                continue;
            const QByteArray line = unfolded(data, lineBegin, end, 64).trimmed();
            if (open.size() > currentDepth) {
                // Most likely the nested component's own END, misspelt.
                note([&] {
                    return subject(open.size()) + QStringLiteral(" ends with \"%1\", read as its END").arg(shown(line));
                });
                splice(lineBegin, end - lineBegin, "END:" + open.takeLast() + "\r\n");
            } else {
                strayEnd = line;
                splice(lineBegin, end - lineBegin, {});
            }
            continue;
        }
        if (current && match < currentDepth - 1) {
            cut(lineBegin, name == "VCALENDAR" ? QStringLiteral("the end of the calendar")
                                               : QStringLiteral("the end of the ") + shown(name));
        } else if (current) {
            if (match + 1 < open.size()) {
                note([&] {
                    return subject(match + 2) + QStringLiteral(" has no END line, read up to the END of the ")
                        + shown(name);
                });
                closeFrom(match + 1, lineBegin);
            }
            if (match == currentDepth - 1) {
                if (!strayEnd.isEmpty()) {
                    note([&] {
                        return subject(currentDepth)
                            + QStringLiteral(" holds a stray \"%1\" line, ignored").arg(shown(strayEnd));
                    });
                }
                finish(end);
            }
        }
        open.resize(match);
        if (open.isEmpty() && (name == "VCALENDAR" || name == "VEVENT" || name == "VTODO"))
            complete = true;
    }
    if (current)
        cut(size, QStringLiteral("the end of the file"));
    if (!complete && blocks.isEmpty())
        return std::nullopt;
    return blocks;
}

// The TZID of a VTIMEZONE block, read from its own lines: parsing the whole
// zone of every file only to learn its name would cost more than the rest of
// a file that carries a long one. The value unescaped as libical reads text.
QByteArray tzidOf(const QByteArray& bytes, const Block& block)
{
    const QByteArray text = textOf(bytes, block);
    const char* data = text.constData();
    int depth = 0;
    for (qsizetype begin = 0; begin < text.size();) {
        const qsizetype end = lineEnd(data, begin, text.size());
        const qsizetype lineBegin = begin;
        begin = end;
        const QByteArray head = lineHead(data, lineBegin, end, 6);
        if (head.startsWith("BEGIN:") || head.startsWith("BEGIN;")) {
            ++depth;
            continue;
        }
        if (head.startsWith("END:") || head.startsWith("END;")) {
            --depth;
            continue;
        }
        if (depth != 1 || !(head.startsWith("TZID:") || head.startsWith("TZID;")))
            continue;
        const QByteArray line = unfolded(data, lineBegin, end, 4096);
        bool quoted = false;
        qsizetype colon = -1;
        for (qsizetype i = 0; i < line.size() && colon < 0; ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == ':' && !quoted)
                colon = i;
        }
        if (colon < 0)
            return {};
        QByteArray value;
        for (qsizetype i = colon + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char next = line[++i];
                value.append(next == 'n' || next == 'N' ? '\n' : next);
            } else {
                value.append(line[i]);
            }
        }
        return value;
    }
    return {};
}

// Overlap with [start, end); an event without length counts when it starts inside.
bool overlaps(const QDateTime& eventStart, const QDateTime& eventEnd, const QDateTime& start, const QDateTime& end)
{
    if (eventStart >= end)
        return false;
    return eventEnd > start || (eventEnd <= eventStart && eventStart >= start);
}

// The length of each occurrence: whole days in wall-clock time, then exact seconds.
struct Length {
    int days = 0;
    qint64 seconds = 0;
};

// What tells one occurrence from the others: its day, for an all-day series
// or a date-only value, else its instant.
qint64 occurrenceKey(bool allDay, const icaltimetype& wall, const Zone& wallZone)
{
    if (allDay || wall.is_date)
        return dateOf(wall).toJulianDay();
    return instantOf(wall, wallZone).toMSecsSinceEpoch();
}

} // namespace

struct IcalItemFile::Series {
    Event fields; // everything but the times
    icaltimetype start{}; // wall clock, no zone attached
    Zone zone;
    bool allDay = false;
    Length length;
    struct Rule {
        QByteArray text;    // without UNTIL and COUNT
        icaltimetype until; // in the series' wall clock; COUNT turned into the last occurrence
        bool subDaily = false;
        qint64 setupSteps = kIteratorSteps; // what making its iterator costs
        // Below daily frequency, its first answer from which libical answers
        // in order (seconds of the wall clock); never, when none was found.
        qint64 steady = std::numeric_limits<qint64>::max();
    };
    QList<Rule> rules;
    struct Extra {
        QDateTime from;
        QDateTime to;
        qint64 key = 0;
        qint64 day = 0;
    };
    QList<Extra> extraDates;   // by start
    qint64 extraSpan = 0;      // the longest of them, in seconds
    QSet<qint64> excluded;     // occurrence keys (EXDATE and overridden occurrences)
    QSet<qint64> excludedDays; // date-only EXDATEs of a timed series
    Revision revision;

    qint64 keyOf(const icaltimetype& wall, const Zone& wallZone) const { return occurrenceKey(allDay, wall, wallZone); }

    QDateTime endOf(const icaltimetype& wall, const QDateTime& start) const
    {
        if (allDay)
            return dateOf(wall).addDays(std::max(length.days, 1)).startOfDay().toUTC();
        if (length.days == 0)
            return start.addSecs(length.seconds);
        icaltimetype later = wall;
        later.day += length.days;
        later = icaltime_normalize(later);
        return instantOf(later, zone).addSecs(length.seconds);
    }

    // The longest an occurrence lasts, with an hour to spare for clock changes.
    qint64 spanSeconds() const { return length.days * kDay + length.seconds + 3600; }
};

namespace {

// What one parse needs: the file's zones and what went wrong.
class Reader {
public:
    Reader(const QByteArray& bytes, QStringList& warnings, std::vector<std::shared_ptr<const IcalZone>>& owned)
        : bytes_(bytes), warnings_(warnings), owned_(owned)
    {
    }

    void addZoneBlock(const QByteArray& tzid, const Block& block)
    {
        if (!zoneBlocks_.contains(tzid))
            zoneBlocks_.insert(tzid, block);
    }

    Zone zoneFor(icalproperty* property, const icaltimetype& value)
    {
        if (value.is_date)
            return {};
        if (icaltime_is_utc(value))
            return {Zone::Kind::utc, nullptr, {}};
        icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        const char* raw = parameter ? icalparameter_get_tzid(parameter) : nullptr;
        if (!raw || !*raw)
            return {};
        const QString id = decodeText(raw);
        if (auto known = zones_.find(id); known != zones_.end())
            return *known;
        // The system's rules for a name it knows: writers often put only the
        // clock changes near the event into the file.
        Zone zone;
        if (const auto named = systemZone(id))
            zone = {Zone::Kind::named, nullptr, *named};
        std::optional<IcalZone::Found> defined;
        if (zone.kind == Zone::Kind::floating) {
            defined = fileZone(raw);
            if (defined && defined->zone->state() == IcalZone::State::usable)
                zone = {Zone::Kind::file, defined->zone.get(), {}};
        }
        if (zone.kind == Zone::Kind::floating) {
            if (const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id.toUtf8()); !iana.isEmpty())
                zone = {Zone::Kind::named, nullptr, QTimeZone(iana)};
        }
        // A zone refused is said once, by the file that first reads it, not
        // again for every copy of it nor while any file holds it.
        if (zone.kind == Zone::Kind::floating) {
            const auto state = defined ? defined->zone->state() : IcalZone::State::unreadable;
            if (state == IcalZone::State::unusable && defined->first)
                warn(QStringLiteral("time zone \"%1\" has rules that cannot be used, read as local time").arg(id));
            else if (state == IcalZone::State::refused && defined->first)
                warn(QStringLiteral("time zone \"%1\" has too many clock changes, read as local time").arg(id));
            else if (state == IcalZone::State::unreadable)
                warn(QStringLiteral("unknown time zone \"%1\", read as local time").arg(id));
        }
        zones_.insert(id, zone);
        return zone;
    }

    struct Time {
        icaltimetype wall;
        Zone zone;
    };
    std::optional<Time> timeOf(icalproperty* property, icaltimetype value)
    {
        if (!property || isNull(value))
            return std::nullopt;
        Zone zone = zoneFor(property, value);
        value.zone = nullptr;
        return Time{value, zone};
    }

    std::optional<Time> timeOf(icalcomponent* component, icalproperty_kind kind)
    {
        icalproperty* property = icalcomponent_get_first_property(component, kind);
        if (!property)
            return std::nullopt;
        const icalvalue* value = icalproperty_get_value(property);
        if (!value || (icalvalue_isa(value) != ICAL_DATETIME_VALUE && icalvalue_isa(value) != ICAL_DATE_VALUE))
            return std::nullopt;
        return timeOf(property, icalvalue_get_datetime(value));
    }

    // Many problems in one file make a few lines and a count.
    void warn(const QString& text)
    {
        if (++warningCount_ <= kMaxWarnings)
            warnings_.append(text);
    }
    void finish()
    {
        if (warningCount_ > kMaxWarnings)
            warnings_.append(QStringLiteral("%1 more problems").arg(warningCount_ - kMaxWarnings));
    }

    qint64 steps = kParseSteps; // what is left for checking rules and turning COUNT into an end

    // Events of one file mostly share a handful of rules; they share the text too.
    QByteArray shared(const QByteArray& text)
    {
        auto known = ruleTexts_.constFind(text);
        if (known == ruleTexts_.cend())
            known = ruleTexts_.insert(text, text);
        return *known;
    }

private:
    // The file's own VTIMEZONE of that name, shared with every file that
    // carries the same text, and kept with this one whatever it is.
    std::optional<IcalZone::Found> fileZone(const char* tzid)
    {
        const auto block = zoneBlocks_.constFind(QByteArray(tzid));
        if (block == zoneBlocks_.cend())
            return std::nullopt;
        const QByteArray text = textOf(bytes_, *block);
        IcalZone::Found found = IcalZone::find(text, [&] { return parseText(text); });
        owned_.push_back(found.zone);
        return found;
    }

    const QByteArray& bytes_;
    QStringList& warnings_;
    std::vector<std::shared_ptr<const IcalZone>>& owned_;
    QHash<QByteArray, Block> zoneBlocks_;
    QHash<QString, Zone> zones_;
    QHash<QByteArray, QByteArray> ruleTexts_;
    int warningCount_ = 0;
};

QString uidOf(icalcomponent* component, const QString& fallbackId)
{
    const QString uid = textOf(component, ICAL_UID_PROPERTY).value_or(QString());
    return uid.isEmpty() ? fallbackId : uid;
}

Event fieldsOf(icalcomponent* component, const QString& fallbackId)
{
    Event event;
    event.eventIdentifier = uidOf(component, fallbackId);
    event.title = textOf(component, ICAL_SUMMARY_PROPERTY).value_or(QString());
    event.location = textOf(component, ICAL_LOCATION_PROPERTY);
    event.notes = textOf(component, ICAL_DESCRIPTION_PROPERTY);
    if (const auto address = textOf(component, ICAL_URL_PROPERTY)) {
        const QUrl url(address->trimmed(), QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty())
            event.URL = url;
    }
    return event;
}

std::optional<qint64> stampOf(icalcomponent* component, icalproperty_kind kind)
{
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    const icalvalue* value = property ? icalproperty_get_value(property) : nullptr;
    if (!value || icalvalue_isa(value) != ICAL_DATETIME_VALUE)
        return std::nullopt;
    const icaltimetype t = icalvalue_get_datetime(value);
    return isNull(t) ? std::nullopt : std::optional(secondsOf(t));
}

IcalItemFile::Revision revisionOf(icalcomponent* component, bool whole)
{
    icalproperty* property = icalcomponent_get_first_property(component, ICAL_SEQUENCE_PROPERTY);
    const icalvalue* value = property ? icalproperty_get_value(property) : nullptr;
    const qint64 sequence = value && icalvalue_isa(value) == ICAL_INTEGER_VALUE ? icalvalue_get_integer(value) : 0;
    // An export stamps every item with the time of the export; the item's
    // own LAST-MODIFIED says when it changed.
    auto modified = stampOf(component, ICAL_LASTMODIFIED_PROPERTY);
    if (!modified)
        modified = stampOf(component, ICAL_DTSTAMP_PROPERTY);
    return {whole, sequence, modified};
}

// "1 older copy of an event left out", "2 older copies of events and 1 of a to-do left out".
QString olderCopiesLine(int events, int todos)
{
    auto part = [](int count, const char* one, const char* many) {
        return QStringLiteral("%1 of %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    QStringList parts;
    if (events > 0)
        parts << part(events, "an event", "events");
    if (todos > 0)
        parts << part(todos, "a to-do", "to-dos");
    const int first = events > 0 ? events : todos;
    parts.first().insert(parts.first().indexOf(QLatin1Char(' ')),
        first == 1 ? QStringLiteral(" older copy") : QStringLiteral(" older copies"));
    return parts.join(QStringLiteral(" and ")) + QStringLiteral(" left out");
}

// A record of one of the file's lists, found by the hash of its UID, so that
// copies of one item sort together. Small: a file may hold a hundred thousand.
struct Copy {
    quint32 hash = 0;
    quint32 index : 31 = 0;   // in its list, as read
    quint32 inSeries : 1 = 0; // of events: in series_, not singles_

    quint32 place() const { return quint32(inSeries) << 31 | index; }
};

quint32 hashOf(const QString& uid)
{
    return static_cast<quint32>(qHash(uid));
}

// Calls older(copy, current) for each copy that is not the current revision
// of its item: of those that share a UID, the newest stays, the first in its
// list on a tie.
template <class UidOf, class RevisionOf, class Older>
void findOlderCopies(std::vector<Copy>& copies, const UidOf& uidOf, const RevisionOf& revisionOf, const Older& older)
{
    std::sort(copies.begin(), copies.end(), [&](const Copy& a, const Copy& b) {
        if (a.hash != b.hash)
            return a.hash < b.hash;
        if (const int order = uidOf(a).compare(uidOf(b)); order != 0)
            return order < 0;
        return a.place() < b.place();
    });
    for (size_t first = 0, next = 1; next <= copies.size(); ++next) {
        if (next < copies.size() && copies[next].hash == copies[first].hash && uidOf(copies[next]) == uidOf(copies[first]))
            continue;
        size_t current = first;
        for (size_t i = first + 1; i < next; ++i) {
            const bool newer = revisionOf(copies[i]) > revisionOf(copies[current]);
            older(newer ? copies[current] : copies[i], newer ? copies[i] : copies[current]);
            if (newer)
                current = i;
        }
        first = next;
    }
}

Length lengthOf(Reader& reader, icalcomponent* component, const Reader::Time& start, const QDateTime& startInstant)
{
    Length length;
    if (const auto end = reader.timeOf(component, ICAL_DTEND_PROPERTY)) {
        if (start.wall.is_date)
            length.days = static_cast<int>(std::clamp<qint64>(dateOf(start.wall).daysTo(dateOf(end->wall)), 1, kMaxDays));
        else
            length.seconds = std::clamp<qint64>(startInstant.secsTo(instantOf(end->wall, end->zone)), 0, qint64(kMaxDays) * kDay);
        return length;
    }
    if (icalproperty* property = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype duration = icalproperty_get_duration(property);
        if (!icaldurationtype_is_bad_duration(duration) && !duration.is_neg) {
            length.days = static_cast<int>(std::min<qint64>(qint64(duration.weeks) * 7 + duration.days, kMaxDays));
            if (!start.wall.is_date)
                length.seconds = qint64(duration.hours) * 3600 + qint64(duration.minutes) * 60 + duration.seconds;
        }
    }
    if (start.wall.is_date)
        length.days = std::max(length.days, 1);
    // Nothing lasts a century; an absurd length must not make every day's query expand it.
    length.days = std::min(length.days, kMaxDays);
    length.seconds = std::min<qint64>(length.seconds, qint64(kMaxDays) * kDay);
    return length;
}

// Making an iterator that libical then refuses costs it a search through
// centuries; a yearly rule that first matches decades after its start, a
// search through those years at every query, so it is refused beforehand.
constexpr qint64 kRefusedIteratorSteps = 50000;

// The repeat rules of a master event, checked and stored compactly.
void readRules(Reader& reader, icalcomponent* component, IcalItemFile::Series& series)
{
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = normalized(icalproperty_get_rrule(p));
        IcalItemFile::Series::Rule kept;
        kept.text = isExpandable(rule, series.start) && reader.steps > 0 ? ruleText(rule) : QByteArray();
        const icalrecurrencetype bare = kept.text.isEmpty() ? rule : icalrecurrencetype_from_string(kept.text.constData());
        // Refused before libical searches millennia for a first match that is not there.
        if (!kept.text.isEmpty() && rule.freq != ICAL_YEARLY_RECURRENCE
            && !answersAtAll(bare, series.start, reader.steps))
            kept.text.clear();
        if (!kept.text.isEmpty() && rule.freq == ICAL_YEARLY_RECURRENCE) {
            const auto years = yearsToFirst(bare, series.start, kMaxYearsToFirst, reader.steps);
            if (years)
                kept.setupSteps += *years * kStepsPerYearSearched;
            else
                kept.text.clear();
        }
        if (!kept.text.isEmpty()) {
            icalrecur_iterator* probe = icalrecur_iterator_new(bare, series.start);
            reader.steps -= probe ? kIteratorSteps : kRefusedIteratorSteps;
            if (probe)
                icalrecur_iterator_free(probe);
            else
                kept.text.clear();
        }
        if (kept.text.isEmpty()) {
            reader.warn(QStringLiteral("repeat rule of \"%1\" cannot be expanded, only its first occurrence is kept")
                            .arg(series.fields.title));
            continue;
        }
        kept.text = reader.shared(kept.text);
        kept.subDaily = isSubDaily(rule.freq);
        kept.until = icaltime_null_time();
        const bool steadyStart = !kept.subDaily || isSteady(bare, series.start);
        if (kept.subDaily && steadyStart)
            kept.steady = secondsOf(series.start);
        if (rule.count > 0 || !steadyStart) {
            // Once, on a budget: the COUNT-th answer, where the rule ends, and
            // below daily frequency the first steady one. Until then libical
            // may answer out of order or twice, so the answers are sorted and
            // counted once; after it they come in order.
            qint64 steps = std::min(kCountSteps, reader.steps);
            const qint64 before = steps;
            std::vector<qint64> answers;
            bool steady = steadyStart;
            const icaltimetype never = fromSeconds(daysFromCivil(9999, 12, 31) * kDay, series.start.is_date);
            const WalkEnd ended = walk(bare, series.start, std::nullopt, never, kept.setupSteps, steps,
                [&](const icaltimetype& next) {
                    const qint64 at = secondsOf(next);
                    if (!steady) {
                        answers.push_back(at);
                        steady = isSteady(bare, next);
                        if (steady) {
                            kept.steady = at;
                            std::sort(answers.begin(), answers.end());
                            answers.erase(std::unique(answers.begin(), answers.end()), answers.end());
                        }
                    } else if (answers.empty() || at > answers.back()) {
                        answers.push_back(at);
                    }
                    return rule.count > 0 ? !steady || answers.size() < size_t(rule.count) : !steady;
                });
            reader.steps -= before - steps;
            if (rule.count > 0) {
                std::sort(answers.begin(), answers.end());
                answers.erase(std::unique(answers.begin(), answers.end()), answers.end());
                const qsizetype found = std::min<qsizetype>(qsizetype(answers.size()), rule.count);
                if (ended == WalkEnd::outOfSteps)
                    reader.warn(QStringLiteral("repeat rule of \"%1\" cut short after %2 occurrences")
                                    .arg(series.fields.title).arg(found));
                kept.until = found > 0 ? fromSeconds(answers[size_t(found) - 1], series.start.is_date) : series.start;
            }
        }
        if (rule.count <= 0 && !isNull(rule.until)) {
            kept.until = rule.until;
            // UNTIL in UTC is compared with the series' own wall clock.
            if (icaltime_is_utc(rule.until) && !series.allDay)
                kept.until = wallOf(QDateTime::fromSecsSinceEpoch(secondsOf(rule.until), Qt::UTC), series.zone, false);
            kept.until.zone = nullptr;
        }
        series.rules.append(kept);
    }
}

} // namespace

IcalItemFile::~IcalItemFile() = default;

// The sign bit for the whole item, 23 bits for SEQUENCE and 40 for the
// seconds, over thirty thousand years: beyond them a copy ties with another.
IcalItemFile::Revision::Revision(bool whole, qint64 sequence, std::optional<qint64> modified)
{
    constexpr qint64 seconds = qint64(1) << 40;
    const auto stamp = modified ? static_cast<quint64>(std::clamp(*modified + seconds / 2, qint64(1), seconds - 1)) : 0;
    rank_ = quint64(whole) << 63 | static_cast<quint64>(std::clamp<qint64>(sequence, 0, (qint64(1) << 23) - 1)) << 40 | stamp;
}

IcalItemFile::Parsed IcalItemFile::parse(const QByteArray& bytes, const QString& fallbackId)
{
    // libical may abort on some errors unless told otherwise.
    static std::once_flag once;
    std::call_once(once, [] {
        icalerror_set_errors_are_fatal(0);
        icaltimezone_get_utc_timezone();
    });

    Parsed result;
    const auto blocks = bytes.contains('\0') ? std::nullopt : outline(bytes);
    if (!blocks) {
        result.error = QStringLiteral("not an iCalendar file");
        return result;
    }
    std::unique_ptr<IcalItemFile> file(new IcalItemFile);
    Reader reader(bytes, result.warnings, file->zones_);

    int tooLarge = 0;
    QString damage; // the first damaged component's, said also when the file is skipped
    qsizetype events = 0;
    qsizetype todos = 0;
    for (const Block& block : *blocks) {
        events += block.kind == Kind::event ? 1 : 0;
        todos += block.kind == Kind::todo ? 1 : 0;
        if (block.kind == Kind::zone && !block.tooLarge) {
            if (const QByteArray tzid = tzidOf(bytes, block); !tzid.isEmpty())
                reader.addZoneBlock(tzid, block);
        }
        tooLarge += block.tooLarge && block.kind != Kind::other ? 1 : 0;
        if (block.mend && !block.tooLarge) {
            const QString problem = block.mend->problem.isEmpty()
                ? QStringLiteral("a component with a missing or wrong END line, mended")
                : block.mend->problem;
            reader.warn(problem);
            if (damage.isEmpty())
                damage = problem;
        }
    }
    // Room for all at once: growing step by step would hold two copies at a time.
    file->singles_.reserve(static_cast<size_t>(events));
    file->series_.reserve(static_cast<size_t>(events));
    file->reminders_.reserve(static_cast<size_t>(todos));
    if (tooLarge > 0)
        reader.warn(QStringLiteral("%1 component(s) with more than %2 lines or values left out").arg(tooLarge).arg(kMaxComponentWeight));

    // Each component is read, turned into our own records and freed before
    // the next, so the file never sits in memory as libical's tree.
    auto eachComponent = [&](Kind kind, icalcomponent_kind expected, auto&& use) {
        for (const Block& block : *blocks) {
            if (block.kind != kind || block.tooLarge)
                continue;
            icalcomponent* component = parseBlock(bytes, block);
            if (!component)
                continue;
            if (icalcomponent_isa(component) == expected)
                use(component);
            icalcomponent_free(component);
        }
    };

    // Of several copies of one event, or of one changed occurrence, only the
    // current revision stays, sorted out once all are read; events without a
    // UID of their own are no copies of each other. Changed occurrences then
    // apply to the series kept.
    std::vector<Copy> masters;
    struct Change {
        size_t index = 0; // in singles_
        QString uid;
        Reader::Time replaced;
    };
    std::vector<Change> changes;
    QHash<std::pair<QString, qint64>, size_t> changeByOccurrence;
    QSet<size_t> droppedSingles;
    QSet<size_t> droppedSeries;
    int olderEvents = 0;
    int withoutStart = 0;
    eachComponent(Kind::event, ICAL_VEVENT_COMPONENT, [&](icalcomponent* component) {
        const auto start = reader.timeOf(component, ICAL_DTSTART_PROPERTY);
        if (!start) {
            ++withoutStart;
            return;
        }
        if (icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
            Single single{fieldsOf(component, fallbackId), revisionOf(component, false)};
            Event& event = single.event;
            event.isAllDay = start->wall.is_date;
            event.startDate = instantOf(start->wall, start->zone);
            if (!event.startDate.isValid()) {
                ++withoutStart;
                return;
            }
            Series shape;
            shape.allDay = event.isAllDay;
            shape.zone = start->zone;
            shape.length = lengthOf(reader, component, *start, event.startDate);
            event.endDate = shape.endOf(start->wall, event.startDate);
            const auto replaced = reader.timeOf(component, ICAL_RECURRENCEID_PROPERTY);
            if (replaced) {
                Change change{file->singles_.size(), event.eventIdentifier, *replaced};
                if (change.uid == fallbackId) {
                    changes.push_back(change);
                } else {
                    const std::pair occurrence(change.uid, occurrenceKey(false, replaced->wall, replaced->zone));
                    const auto known = changeByOccurrence.constFind(occurrence);
                    if (known == changeByOccurrence.cend()) {
                        changeByOccurrence.insert(occurrence, changes.size());
                        changes.push_back(change);
                    } else {
                        ++olderEvents;
                        Change& kept = changes[*known];
                        if (!(single.revision > file->singles_[kept.index].revision))
                            return;
                        droppedSingles.insert(kept.index);
                        kept = change;
                    }
                }
            }
            file->singles_.push_back(std::move(single));
            return;
        }
        Series series;
        series.fields = fieldsOf(component, fallbackId);
        series.revision = revisionOf(component, true);
        series.allDay = start->wall.is_date;
        series.fields.isAllDay = series.allDay;
        series.start = start->wall;
        series.zone = start->zone;
        const QDateTime startInstant = instantOf(series.start, series.zone);
        if (!startInstant.isValid()) {
            ++withoutStart;
            return;
        }
        series.length = lengthOf(reader, component, *start, startInstant);
        readRules(reader, component, series);

        for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            const bool period = !icalperiodtype_is_null_period(value.period);
            const auto at = reader.timeOf(p, period ? value.period.start : value.time);
            if (!at)
                continue;
            Series::Extra extra;
            extra.from = instantOf(at->wall, at->zone);
            if (!extra.from.isValid())
                continue;
            if (period && !isNull(value.period.end))
                extra.to = instantOf(value.period.end, at->zone);
            else if (period)
                extra.to = extra.from.addSecs(icaldurationtype_as_int(value.period.duration));
            else
                extra.to = series.endOf(at->wall, extra.from);
            if (!extra.to.isValid())
                extra.to = extra.from;
            extra.key = series.keyOf(at->wall, at->zone);
            extra.day = dateOf(at->wall).toJulianDay();
            series.extraSpan = std::max(series.extraSpan, extra.from.secsTo(extra.to) + 3600);
            series.extraDates.append(extra);
        }
        std::sort(series.extraDates.begin(), series.extraDates.end(),
            [](const Series::Extra& a, const Series::Extra& b) { return a.from < b.from; });
        for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
            const auto at = reader.timeOf(p, icalproperty_get_exdate(p));
            if (!at)
                continue;
            if (at->wall.is_date && !series.allDay)
                series.excludedDays.insert(dateOf(at->wall).toJulianDay());
            else
                series.excluded.insert(series.keyOf(at->wall, at->zone));
        }

        // Whether it repeats is the current revision's to say.
        const bool repeating = !series.rules.isEmpty() || !series.extraDates.isEmpty();
        if (series.fields.eventIdentifier != fallbackId) {
            masters.push_back({hashOf(series.fields.eventIdentifier),
                static_cast<quint32>(repeating ? file->series_.size() : file->singles_.size()), repeating});
        }
        if (!repeating) {
            Event event = series.fields;
            event.startDate = startInstant;
            event.endDate = series.endOf(series.start, startInstant);
            file->singles_.push_back({std::move(event), series.revision});
            return;
        }
        file->series_.push_back(std::move(series));
    });
    findOlderCopies(
        masters,
        [&](const Copy& copy) -> const QString& {
            return copy.inSeries ? file->series_[copy.index].fields.eventIdentifier
                                 : file->singles_[copy.index].event.eventIdentifier;
        },
        [&](const Copy& copy) {
            return copy.inSeries ? file->series_[copy.index].revision : file->singles_[copy.index].revision;
        },
        [&](const Copy& older, const Copy&) {
            ++olderEvents;
            (older.inSeries ? droppedSeries : droppedSingles).insert(older.index);
        });
    // The master of each event with changed occurrences; of several without
    // a UID, the first series.
    QHash<QString, std::optional<Copy>> changedMasters;
    for (const Change& change : changes)
        changedMasters.insert(change.uid, std::nullopt);
    auto owns = [&](const QString& uid, const Copy& copy) {
        const auto master = changedMasters.find(uid);
        if (master != changedMasters.end() && !*master)
            *master = copy;
    };
    for (size_t i = 0; !changedMasters.isEmpty() && i < file->series_.size(); ++i) {
        if (!droppedSeries.contains(i))
            owns(file->series_[i].fields.eventIdentifier, {0, static_cast<quint32>(i), true});
    }
    for (size_t i = 0; !changedMasters.isEmpty() && i < file->singles_.size(); ++i) {
        if (file->singles_[i].revision.whole() && !droppedSingles.contains(i))
            owns(file->singles_[i].event.eventIdentifier, {0, static_cast<quint32>(i), false});
    }
    for (const Change& change : changes) {
        const std::optional<Copy> master = changedMasters.value(change.uid);
        if (!master)
            continue;
        if (master->inSeries) {
            Series& series = file->series_[master->index];
            series.excluded.insert(series.keyOf(change.replaced.wall, change.replaced.zone));
        } else {
            const Event& single = file->singles_[master->index].event;
            const qint64 startKey = single.isAllDay ? single.startDate.toLocalTime().date().toJulianDay()
                                                    : single.startDate.toMSecsSinceEpoch();
            if (occurrenceKey(single.isAllDay, change.replaced.wall, change.replaced.zone) == startKey)
                droppedSingles.insert(master->index); // the changed occurrence stands in for it
        }
    }
    if (withoutStart > 0)
        reader.warn(QStringLiteral("%1 event(s) without a start left out").arg(withoutStart));

    // One reminder per to-do, in its current revision; a changed occurrence
    // of a repeating to-do is not another reminder.
    std::vector<Copy> todoCopies;
    QSet<size_t> droppedTodos;
    bool wholeWithoutUid = false;
    int olderTodos = 0;
    eachComponent(Kind::todo, ICAL_VTODO_COMPONENT, [&](icalcomponent* component) {
        const bool changed = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        ToDo todo{{}, revisionOf(component, !changed)};
        Reminder& reminder = todo.reminder;
        reminder.calendarItemIdentifier = uidOf(component, fallbackId);
        reminder.title = textOf(component, ICAL_SUMMARY_PROPERTY).value_or(QString());
        reminder.notes = textOf(component, ICAL_DESCRIPTION_PROPERTY);
        // A cancelled to-do is as finished as a completed one; task tools list both as done.
        icalproperty* status = icalcomponent_get_first_property(component, ICAL_STATUS_PROPERTY);
        const icalproperty_status state = status ? icalproperty_get_status(status) : ICAL_STATUS_NONE;
        reminder.isCompleted = state == ICAL_STATUS_COMPLETED || state == ICAL_STATUS_CANCELLED
            || icalcomponent_get_first_property(component, ICAL_COMPLETED_PROPERTY);
        if (icalproperty* priority = icalcomponent_get_first_property(component, ICAL_PRIORITY_PROPERTY)) {
            const int value = icalproperty_get_priority(priority);
            reminder.priority = value >= 0 && value <= 9 ? value : 0;
        }
        if (const auto due = reader.timeOf(component, ICAL_DUE_PROPERTY)) {
            DateComponents parts;
            parts.calendar = QCalendar();
            if (due->wall.is_date) {
                parts.year = due->wall.year;
                parts.month = due->wall.month;
                parts.day = due->wall.day;
            } else {
                QDateTime shown;
                switch (due->zone.kind) {
                case Zone::Kind::utc:
                    parts.timeZone = QTimeZone::utc();
                    break;
                case Zone::Kind::named:
                    parts.timeZone = due->zone.named;
                    break;
                case Zone::Kind::file: // a zone only the file defines: keep the instant, in UTC
                    shown = instantOf(due->wall, due->zone);
                    parts.timeZone = QTimeZone::utc();
                    break;
                case Zone::Kind::floating:
                    break;
                }
                const icaltimetype wall = shown.isValid() ? wallFrom(shown, false) : due->wall;
                parts.year = wall.year;
                parts.month = wall.month;
                parts.day = wall.day;
                parts.hour = wall.hour;
                parts.minute = wall.minute;
                parts.second = wall.second;
            }
            reminder.dueDateComponents = parts;
        }
        const auto index = static_cast<quint32>(file->reminders_.size());
        if (reminder.calendarItemIdentifier == fallbackId)
            wholeWithoutUid = wholeWithoutUid || !changed;
        else
            todoCopies.push_back({hashOf(reminder.calendarItemIdentifier), index, false});
        file->reminders_.push_back(std::move(todo));
    });
    findOlderCopies(
        todoCopies, [&](const Copy& copy) -> const QString& { return file->reminders_[copy.index].reminder.calendarItemIdentifier; },
        [&](const Copy& copy) { return file->reminders_[copy.index].revision; },
        [&](const Copy& older, const Copy& current) {
            droppedTodos.insert(older.index);
            // A changed occurrence gives way to its to-do silently.
            olderTodos += file->reminders_[older.index].revision.whole() && file->reminders_[current.index].revision.whole();
        });
    for (size_t i = 0; wholeWithoutUid && i < file->reminders_.size(); ++i) {
        if (!file->reminders_[i].revision.whole() && file->reminders_[i].reminder.calendarItemIdentifier == fallbackId)
            droppedTodos.insert(i);
    }
    // Records left for a newer copy go, the others keep their order.
    auto drop = [](auto& records, const QSet<size_t>& dropped) {
        if (dropped.isEmpty())
            return;
        size_t kept = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            if (dropped.contains(i))
                continue;
            if (kept != i)
                records[kept] = std::move(records[i]);
            ++kept;
        }
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(kept), records.end());
    };
    drop(file->singles_, droppedSingles);
    drop(file->series_, droppedSeries);
    drop(file->reminders_, droppedTodos);
    if (olderEvents > 0 || olderTodos > 0)
        reader.warn(olderCopiesLine(olderEvents, olderTodos));
    reader.finish();

    if (!file->hasEvents() && file->reminders_.empty()) {
        result.error = withoutStart > 0 ? QStringLiteral("no event with a start") : QStringLiteral("no event or to-do");
        if (!damage.isEmpty())
            result.error += QStringLiteral("; ") + damage;
        return result;
    }
    auto shrink = [](auto& records) {
        if (records.capacity() > records.size() + records.size() / 8 + 16)
            records.shrink_to_fit();
    };
    shrink(file->singles_);
    shrink(file->series_);
    shrink(file->reminders_);
    result.file = std::move(file);
    return result;
}

bool IcalItemFile::knowsZone(const QString& tzid)
{
    return systemZone(tzid) || !QTimeZone::windowsIdToDefaultIanaId(tzid.toUtf8()).isEmpty();
}

bool IcalItemFile::hasEvents() const
{
    return !singles_.empty() || !series_.empty();
}

namespace {

bool emitEvent(const Event& fields, const QDateTime& from, const QDateTime& to, const CalendarRef& calendar,
    QList<EventRef>& out, IcalItemFile::QueryBudget& budget)
{
    if (budget.occurrences <= 0) {
        budget.full = true;
        return false;
    }
    --budget.occurrences;
    auto event = std::make_shared<Event>(fields);
    event->startDate = from;
    // All-day events end on the last second of their last day.
    event->endDate = fields.isAllDay ? to.addSecs(-1) : to;
    event->calendar = calendar;
    out.append(std::move(event));
    return true;
}

} // namespace

void IcalItemFile::appendSingleEvents(const QDateTime& start, const QDateTime& end, const CalendarRef& calendar,
    QList<EventRef>& out, QueryBudget& budget, const LeftOut* leftOut) const
{
    for (const Single& single : singles_) {
        const Event& event = single.event;
        if (!overlaps(event.startDate, event.endDate, start, end)
            || (leftOut && leftOut->events.contains(event.eventIdentifier)))
            continue;
        if (!emitEvent(event, event.startDate, event.endDate, calendar, out, budget))
            return;
    }
}

void IcalItemFile::appendRepeatingEvents(const QDateTime& start, const QDateTime& end, const CalendarRef& calendar,
    QList<EventRef>& out, QStringList& warnings, QueryBudget& budget, const LeftOut* leftOut) const
{
    auto emit_ = [&](const Event& fields, const QDateTime& from, const QDateTime& to) {
        return emitEvent(fields, from, to, calendar, out, budget);
    };
    qint64 steps = std::min(fileSteps, budget.steps);
    const qint64 granted = steps;
    bool cutShort = false;
    for (const Series& series : series_) {
        if (leftOut && leftOut->events.contains(series.fields.eventIdentifier))
            continue;
        if (budget.occurrences <= 0) {
            budget.full = true;
            break;
        }
        if (steps <= 0) {
            cutShort = true;
            break;
        }
        const qint64 span = std::max(series.spanSeconds(), series.extraSpan);
        const icaltimetype wallFrom_ = wallOf(start.addSecs(-span), series.zone, series.allDay);
        const icaltimetype wallTo = wallOf(end.addSecs(3600), series.zone, series.allDay);
        QSet<qint64> seen;
        int occurrences = 0;
        bool seriesFull = false;
        auto consider = [&](qint64 key, qint64 day, const QDateTime& from, const QDateTime& to) {
            if (seen.contains(key) || series.excluded.contains(key)
                || (!series.allDay && series.excludedDays.contains(day)))
                return;
            seen.insert(key);
            if (!from.isValid() || !overlaps(from, to, start, end))
                return;
            if (occurrences >= kMaxSeriesOccurrences) {
                seriesFull = cutShort = true;
                return;
            }
            if (emit_(series.fields, from, to))
                ++occurrences;
        };
        auto considerWall = [&](const icaltimetype& wall) {
            const QDateTime from = instantOf(wall, series.zone);
            consider(series.keyOf(wall, series.zone), dateOf(wall).toJulianDay(), from,
                from.isValid() ? series.endOf(wall, from) : from);
        };
        considerWall(series.start);
        const QDateTime earliest = start.addSecs(-series.extraSpan);
        auto extra = std::lower_bound(series.extraDates.cbegin(), series.extraDates.cend(), earliest,
            [](const Series::Extra& e, const QDateTime& at) { return e.from < at; });
        for (; extra != series.extraDates.cend() && extra->from < end; ++extra)
            consider(extra->key, extra->day, extra->from, extra->to);

        // Rules produce nothing before the series starts.
        if (icaltime_compare(series.start, wallTo) > 0)
            continue;
        for (const Series::Rule& kept : series.rules) {
            if (!isNull(kept.until) && icaltime_compare(kept.until, wallFrom_) < 0)
                continue;
            icalrecurrencetype rule = icalrecurrencetype_from_string(kept.text.constData());
            rule.until = kept.until;
            const bool late = icaltime_compare(wallFrom_, series.start) > 0;
            auto visit = [&](const icaltimetype& next) {
                if (icaltime_compare(next, wallFrom_) >= 0)
                    considerWall(next);
                return !seriesFull && budget.occurrences > 0;
            };
            // Below daily frequency a later point of the rule can stand in for
            // the start; above it, the start decides the days, so the iterator
            // only jumps ahead.
            WalkEnd ended;
            if (kept.subDaily) {
                const auto from = late ? subDailyStart(rule, series.start, kept.steady, secondsOf(wallFrom_), steps)
                                       : std::nullopt;
                ended = walk(rule, from ? fromSeconds(*from, false) : series.start, std::nullopt, wallTo,
                    kept.setupSteps, steps, visit);
            } else {
                const icaltimetype point = late ? gridPointBefore(rule, series.start, wallFrom_) : series.start;
                ended = walk(rule, series.start, late ? std::optional(point) : std::nullopt, wallTo, kept.setupSteps,
                    steps, visit);
            }
            if (ended == WalkEnd::outOfSteps)
                cutShort = true;
        }
    }
    budget.steps -= granted - steps;
    if (budget.steps <= 0 && cutShort)
        budget.outOfSteps = true;
    else if (cutShort && !reportedCutShort_.exchange(true)) {
        warnings.append(QStringLiteral("repeating event with too many occurrences, cut short"));
    }
}

void IcalItemFile::appendReminders(const CalendarRef& calendar, QList<ReminderRef>& out, const LeftOut* leftOut) const
{
    for (const ToDo& todo : reminders_) {
        if (leftOut && leftOut->todos.contains(todo.reminder.calendarItemIdentifier))
            continue;
        auto copy = std::make_shared<Reminder>(todo.reminder);
        copy->calendar = calendar;
        out.append(std::move(copy));
    }
}

IcalItemFile::Overlap IcalItemFile::overlapOf(const std::vector<const IcalItemFile*>& files)
{
    Overlap overlap;
    overlap.leftOut.resize(files.size());
    if (files.size() < 2)
        return overlap;
    auto eachItem = [&](auto&& use) {
        for (size_t i = 0; i < files.size(); ++i) {
            for (const Single& single : files[i]->singles_)
                use(i, false, single.event.eventIdentifier, single.revision);
            for (const Series& series : files[i]->series_)
                use(i, false, series.fields.eventIdentifier, series.revision);
            for (const ToDo& todo : files[i]->reminders_)
                use(i, true, todo.reminder.calendarItemIdentifier, todo.revision);
        }
    };
    // Where each UID shows: in the file of its newest copy.
    struct Holder {
        size_t first = 0;
        size_t newest = 0;
        Revision revision;
        bool elsewhere = false; // also in another file
    };
    QHash<QString, Holder> events;
    QHash<QString, Holder> todos;
    bool anyElsewhere = false;
    eachItem([&](size_t file, bool todo, const QString& uid, const Revision& revision) {
        QHash<QString, Holder>& held = todo ? todos : events;
        const auto known = held.find(uid);
        if (known == held.end()) {
            held.insert(uid, {file, file, revision, false});
            return;
        }
        if (known->first != file)
            known->elsewhere = anyElsewhere = true;
        if (revision > known->revision) {
            known->revision = revision;
            known->newest = file;
        }
    });
    if (!anyElsewhere)
        return overlap;

    std::vector<std::shared_ptr<LeftOut>> leftOut(files.size());
    std::map<std::pair<size_t, size_t>, Overlap::Loss> losses;
    eachItem([&](size_t file, bool todo, const QString& uid, const Revision&) {
        const Holder holder = (todo ? todos : events).value(uid);
        if (!holder.elsewhere || holder.newest == file)
            return;
        if (!leftOut[file])
            leftOut[file] = std::make_shared<LeftOut>();
        QSet<QString>& left = todo ? leftOut[file]->todos : leftOut[file]->events;
        if (left.contains(uid))
            return;
        left.insert(uid);
        Overlap::Loss& loss = losses[{file, holder.newest}];
        loss.file = file;
        loss.newer = holder.newest;
        ++(todo ? loss.todos : loss.events);
    });
    for (size_t i = 0; i < files.size(); ++i)
        overlap.leftOut[i] = std::move(leftOut[i]);
    for (const auto& entry : losses)
        overlap.losses.push_back(entry.second);
    return overlap;
}

} // namespace platform
