#include "platform/IcalItemFile.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr qint64 kDay = 86400;
// Bounds on one series within one query, so no rule can stall a query.
constexpr int kMaxSteps = 100000;
constexpr int kMaxOccurrences = 2000;
constexpr int kMaxListed = 10000;
constexpr int kMaxDays = 36525;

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

bool isNull(const icaltimetype& t)
{
    return icaltime_is_null_time(t) || !icaltime_is_valid_time(t);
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

// A wall-clock time that a clock change skips is read with the offset in
// force before the change, so 02:30 on a spring-forward night becomes 03:30.
template <class OffsetAt>
QDateTime acrossGap(const QDate& date, const QTime& time, OffsetAt offsetAt)
{
    const QDateTime naive(date, time, Qt::UTC);
    return naive.addSecs(-offsetAt(naive.addSecs(-kDay)));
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
    case Zone::Kind::file: {
        icaltimetype wall = t;
        wall.zone = nullptr;
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(wall, zone.file), Qt::UTC);
    }
    case Zone::Kind::named: {
        const QDateTime exact(date, time, zone.named);
        if (exact.isValid())
            return exact.toUTC();
        return acrossGap(date, time, [&](const QDateTime& utc) { return zone.named.offsetFromUtc(utc); });
    }
    case Zone::Kind::floating:
        break;
    }
    const QDateTime exact(date, time, Qt::LocalTime);
    if (exact.isValid())
        return exact.toUTC();
    return acrossGap(date, time, [](const QDateTime& utc) { return utc.toLocalTime().offsetFromUtc(); });
}

icaltimetype wallOf(const QDateTime& utc, const Zone& zone, bool isDate)
{
    if (isDate)
        return wallFrom(utc.toLocalTime(), true);
    switch (zone.kind) {
    case Zone::Kind::utc:
        return wallFrom(utc, false);
    case Zone::Kind::file: {
        icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(utc.toSecsSinceEpoch()), 0, zone.file);
        t.zone = nullptr;
        return t;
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

bool hasParts(const short* parts)
{
    return parts[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

// The rules that the expansion can run within bounded time: those the
// standard allows, and, below daily frequency, only those whose next match is
// never far away.
bool isExpandable(const icalrecurrencetype& rule)
{
    const auto freq = rule.freq;
    if (freq == ICAL_NO_RECURRENCE || rule.rscale)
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
    const bool subDaily = freq == ICAL_HOURLY_RECURRENCE || freq == ICAL_MINUTELY_RECURRENCE || freq == ICAL_SECONDLY_RECURRENCE;
    if (subDaily) {
        if (hasParts(rule.by_month) || hasParts(rule.by_month_day) || hasParts(rule.by_year_day)
            || hasParts(rule.by_week_no) || hasParts(rule.by_set_pos))
            return false;
        if (hasParts(rule.by_day) && freq == ICAL_SECONDLY_RECURRENCE)
            return false;
    }
    return true;
}

qint64 secondsOf(icaltimetype t)
{
    t.zone = icaltimezone_get_utc_timezone();
    t.is_date = 0;
    return static_cast<qint64>(icaltime_as_timet(t));
}

// The last point of the rule's interval grid, counted from its start, that
// lies at least one interval before `want`; the rule's occurrences from that
// point on are the same as those of the whole rule.
icaltimetype gridPointBefore(const icalrecurrencetype& rule, const icaltimetype& start, const icaltimetype& want)
{
    const int n = std::max<int>(rule.interval, 1);
    icaltimetype point = start;
    switch (rule.freq) {
    case ICAL_YEARLY_RECURRENCE: {
        const int k = (want.year - start.year) / n - 1;
        if (k <= 0)
            return start;
        point.year += k * n;
        point.month = 1;
        point.day = 1;
        return point;
    }
    case ICAL_MONTHLY_RECURRENCE: {
        const int months = (want.year - start.year) * 12 + (want.month - start.month);
        const int k = months / n - 1;
        if (k <= 0)
            return start;
        const int total = start.month - 1 + k * n;
        point.year += total / 12;
        point.month = total % 12 + 1;
        point.day = 1;
        return point;
    }
    default:
        break;
    }
    const qint64 unit = rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 * kDay
        : rule.freq == ICAL_DAILY_RECURRENCE                ? kDay
        : rule.freq == ICAL_HOURLY_RECURRENCE               ? 3600
        : rule.freq == ICAL_MINUTELY_RECURRENCE             ? 60
                                                            : 1;
    const qint64 step = unit * n;
    const qint64 k = (secondsOf(want) - secondsOf(start)) / step - 1;
    if (k <= 0)
        return start;
    point = icaltime_from_timet_with_zone(static_cast<time_t>(secondsOf(start) + k * step), 0,
        icaltimezone_get_utc_timezone());
    point.zone = nullptr;
    point.is_date = start.is_date;
    return point;
}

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

icalcomponent* parseAll(const QByteArray& bytes)
{
    Source source{bytes.constData(), bytes.constData() + bytes.size()};
    icalparser* parser = icalparser_new();
    if (!parser)
        return nullptr;
    icalparser_set_gen_data(parser, &source);
    icalcomponent* root = icalparser_parse(parser, nextChunk);
    icalparser_free(parser);
    return root;
}

// Overlap with [start, end); an event without length counts when it starts inside.
bool overlaps(const QDateTime& eventStart, const QDateTime& eventEnd, const QDateTime& start, const QDateTime& end)
{
    if (eventStart >= end)
        return false;
    return eventEnd > start || (eventEnd <= eventStart && eventStart >= start);
}

} // namespace

// The length of each occurrence: whole days in wall-clock time, then exact seconds.
struct Length {
    int days = 0;
    qint64 seconds = 0;
};

struct IcalItemFile::Series {
    Event fields; // everything but the times
    icaltimetype start{}; // wall clock, no zone attached
    Zone zone;
    bool allDay = false;
    Length length;
    struct Rule {
        icalrecurrencetype rule{};
        bool subDaily = false;
        // A rule with COUNT cannot start midway, so its occurrences are listed once.
        std::optional<QList<icaltimetype>> occurrences;
        // Kept between queries: creating an iterator costs more than moving one.
        icalrecur_iterator* iterator = nullptr;
    };
    QList<Rule> rules;
    struct Extra {
        icaltimetype wall;
        Zone zone;
        std::optional<QDateTime> end;
    };
    QList<Extra> extraDates;
    QSet<qint64> excluded;       // occurrence keys (EXDATE and overridden occurrences)
    QSet<qint64> excludedDays;   // date-only EXDATEs of a timed series

    qint64 keyOf(const icaltimetype& wall, const Zone& wallZone) const
    {
        if (allDay || wall.is_date)
            return dateOf(wall).toJulianDay();
        return instantOf(wall, wallZone).toMSecsSinceEpoch();
    }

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

    Series() = default;
    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;
    ~Series()
    {
        for (const Rule& rule : rules) {
            if (rule.iterator)
                icalrecur_iterator_free(rule.iterator);
        }
    }

    // The longest an occurrence lasts, with an hour to spare for clock changes.
    qint64 spanSeconds() const { return length.days * kDay + length.seconds + 3600; }
};

namespace {

// What one parse needs: the file's root, its zones and what went wrong.
class Reader {
public:
    Reader(icalcomponent* root, QStringList& warnings) : root_(root), warnings_(warnings) {}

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
        Zone zone;
        if (icaltimezone* defined = icalcomponent_get_timezone(root_, raw)) {
            zone = {Zone::Kind::file, defined, {}};
        } else if (const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id.toUtf8()); !iana.isEmpty()) {
            zone = {Zone::Kind::named, nullptr, QTimeZone(iana)};
        } else if (isPlainZoneName(id)) {
            const QTimeZone named(id.toUtf8());
            if (named.isValid())
                zone = {Zone::Kind::named, nullptr, named};
        }
        if (zone.kind == Zone::Kind::floating)
            warnings_.append(QStringLiteral("unknown time zone \"%1\", read as local time").arg(id));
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

    void warn(const QString& text) { warnings_.append(text); }

private:
    icalcomponent* root_;
    QStringList& warnings_;
    QHash<QString, Zone> zones_;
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

} // namespace

IcalItemFile::~IcalItemFile()
{
    if (root_)
        icalcomponent_free(root_);
}

IcalItemFile::Parsed IcalItemFile::parse(const QByteArray& bytes, const QString& fallbackId)
{
    Parsed result;
    if (bytes.contains('\0')) {
        result.error = QStringLiteral("not an iCalendar file");
        return result;
    }
    icalcomponent* root = parseAll(bytes);
    const icalcomponent_kind kind = root ? icalcomponent_isa(root) : ICAL_NO_COMPONENT;
    if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) {
        if (root)
            icalcomponent_free(root);
        result.error = QStringLiteral("not an iCalendar file");
        return result;
    }
    std::unique_ptr<IcalItemFile> file(new IcalItemFile);
    file->root_ = root;
    Reader reader(root, result.warnings);

    QList<icalcomponent*> events;
    QList<icalcomponent*> todos;
    if (kind == ICAL_VEVENT_COMPONENT) {
        events.append(root);
    } else if (kind == ICAL_VTODO_COMPONENT) {
        todos.append(root);
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
            events.append(c);
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VTODO_COMPONENT))
            todos.append(c);
    }

    // Masters first, so that overrides can find the series they replace an occurrence of.
    QHash<QString, std::shared_ptr<Series>> seriesByUid;
    QList<icalcomponent*> overrides;
    int withoutStart = 0;
    for (icalcomponent* component : events) {
        const auto start = reader.timeOf(component, ICAL_DTSTART_PROPERTY);
        if (!start) {
            ++withoutStart;
            continue;
        }
        if (icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
            overrides.append(component);
            continue;
        }
        auto series = std::make_shared<Series>();
        series->fields = fieldsOf(component, fallbackId);
        series->allDay = start->wall.is_date;
        series->fields.isAllDay = series->allDay;
        series->start = start->wall;
        series->zone = start->zone;
        const QDateTime startInstant = instantOf(series->start, series->zone);
        if (!startInstant.isValid()) {
            ++withoutStart;
            continue;
        }
        series->length = lengthOf(reader, component, *start, startInstant);

        for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype rule = icalproperty_get_rrule(p);
            icalrecur_iterator* probe = isExpandable(rule) ? icalrecur_iterator_new(rule, series->start) : nullptr;
            if (!probe) {
                reader.warn(QStringLiteral("repeat rule of \"%1\" cannot be expanded, only its first occurrence is kept")
                                .arg(series->fields.title));
                continue;
            }
            // A rule that never matches would make every later expansion search to the iterator's end.
            const icaltimetype first = icalrecur_iterator_next(probe);
            if (icaltime_is_null_time(first)) {
                icalrecur_iterator_free(probe);
                continue;
            }
            Series::Rule kept;
            kept.subDaily = rule.freq == ICAL_HOURLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
                || rule.freq == ICAL_SECONDLY_RECURRENCE;
            if (rule.count > 0) {
                QList<icaltimetype> all{first};
                for (icaltimetype next = icalrecur_iterator_next(probe); !icaltime_is_null_time(next);
                     next = icalrecur_iterator_next(probe)) {
                    if (all.size() >= kMaxListed) {
                        reader.warn(QStringLiteral("repeat rule of \"%1\" cut short after %2 occurrences")
                                        .arg(series->fields.title).arg(kMaxListed));
                        break;
                    }
                    all.append(next);
                }
                kept.occurrences = all;
            }
            icalrecur_iterator_free(probe);
            // UNTIL in UTC is compared with the series' own wall clock.
            if (!isNull(rule.until) && icaltime_is_utc(rule.until) && !series->allDay) {
                rule.until = wallOf(QDateTime(dateOf(rule.until), QTime(rule.until.hour, rule.until.minute,
                                                   std::min(rule.until.second, 59)), Qt::UTC),
                    series->zone, false);
            }
            rule.until.zone = nullptr;
            kept.rule = rule;
            series->rules.append(kept);
        }
        for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            if (!icalperiodtype_is_null_period(value.period)) {
                const auto from = reader.timeOf(p, value.period.start);
                if (!from)
                    continue;
                std::optional<QDateTime> end;
                if (!isNull(value.period.end))
                    end = instantOf(value.period.end, from->zone);
                else
                    end = instantOf(from->wall, from->zone).addSecs(icaldurationtype_as_int(value.period.duration));
                series->extraDates.append({from->wall, from->zone, end});
            } else if (const auto at = reader.timeOf(p, value.time)) {
                series->extraDates.append({at->wall, at->zone, std::nullopt});
            }
        }
        for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
            const auto at = reader.timeOf(p, icalproperty_get_exdate(p));
            if (!at)
                continue;
            if (at->wall.is_date && !series->allDay)
                series->excludedDays.insert(dateOf(at->wall).toJulianDay());
            else
                series->excluded.insert(series->keyOf(at->wall, at->zone));
        }
        // Several masters for one UID: the first one owns the overrides.
        if (!seriesByUid.contains(series->fields.eventIdentifier))
            seriesByUid.insert(series->fields.eventIdentifier, series);

        if (series->rules.isEmpty() && series->extraDates.isEmpty()) {
            Event event = series->fields;
            event.startDate = startInstant;
            event.endDate = series->endOf(series->start, startInstant);
            file->singles_.append(event);
        } else {
            file->series_.append(series);
        }
    }
    for (icalcomponent* component : overrides) {
        const auto start = reader.timeOf(component, ICAL_DTSTART_PROPERTY);
        Event event = fieldsOf(component, fallbackId);
        event.isAllDay = start->wall.is_date;
        event.startDate = instantOf(start->wall, start->zone);
        if (!event.startDate.isValid()) {
            ++withoutStart;
            continue;
        }
        Series shape;
        shape.allDay = event.isAllDay;
        shape.zone = start->zone;
        shape.length = lengthOf(reader, component, *start, event.startDate);
        event.endDate = shape.endOf(start->wall, event.startDate);
        file->singles_.append(event);
        if (auto master = seriesByUid.value(event.eventIdentifier)) {
            if (const auto replaced = reader.timeOf(component, ICAL_RECURRENCEID_PROPERTY))
                master->excluded.insert(master->keyOf(replaced->wall, replaced->zone));
        }
    }
    if (withoutStart > 0)
        reader.warn(QStringLiteral("%1 event(s) without a start left out").arg(withoutStart));

    // One reminder per to-do; a changed occurrence of a repeating to-do is not another reminder.
    QSet<QString> todoMasters;
    for (icalcomponent* component : todos) {
        if (!icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY))
            todoMasters.insert(uidOf(component, fallbackId));
    }
    for (icalcomponent* component : todos) {
        Reminder reminder;
        reminder.calendarItemIdentifier = uidOf(component, fallbackId);
        if (icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)
            && todoMasters.contains(reminder.calendarItemIdentifier))
            continue;
        reminder.title = textOf(component, ICAL_SUMMARY_PROPERTY).value_or(QString());
        reminder.notes = textOf(component, ICAL_DESCRIPTION_PROPERTY);
        icalproperty* status = icalcomponent_get_first_property(component, ICAL_STATUS_PROPERTY);
        reminder.isCompleted = (status && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED)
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
        file->reminders_.append(reminder);
    }

    if (!file->hasEvents() && file->reminders_.isEmpty()) {
        result.error = withoutStart > 0 ? QStringLiteral("no event with a start") : QStringLiteral("no event or to-do");
        return result;
    }
    // Only repeating events read the file's zones later on.
    if (file->series_.isEmpty()) {
        icalcomponent_free(file->root_);
        file->root_ = nullptr;
    }
    result.file = std::move(file);
    return result;
}

void IcalItemFile::appendEvents(const QDateTime& start, const QDateTime& end, const CalendarRef& calendar,
    QList<EventRef>& out, QStringList& warnings) const
{
    auto emit_ = [&](const Event& fields, const QDateTime& from, const QDateTime& to) {
        auto event = std::make_shared<Event>(fields);
        event->startDate = from;
        // All-day events end on the last second of their last day.
        event->endDate = fields.isAllDay ? to.addSecs(-1) : to;
        event->calendar = calendar;
        out.append(std::move(event));
    };
    for (const Event& single : singles_) {
        if (overlaps(single.startDate, single.endDate, start, end))
            emit_(single, single.startDate, single.endDate);
    }
    bool cutShort = false;
    for (const auto& series : series_) {
        const icaltimetype wallFrom_ = wallOf(start.addSecs(-series->spanSeconds()), series->zone, series->allDay);
        const icaltimetype wallTo = wallOf(end.addSecs(3600), series->zone, series->allDay);
        QSet<qint64> seen;
        int occurrences = 0;
        auto consider = [&](const icaltimetype& wall, const Zone& zone, const std::optional<QDateTime>& fixedEnd) {
            const qint64 key = series->keyOf(wall, zone);
            if (seen.contains(key) || series->excluded.contains(key)
                || (!series->allDay && series->excludedDays.contains(dateOf(wall).toJulianDay())))
                return;
            seen.insert(key);
            const QDateTime from = instantOf(wall, zone);
            if (!from.isValid())
                return;
            const QDateTime to = fixedEnd ? *fixedEnd : series->endOf(wall, from);
            if (overlaps(from, to, start, end) && occurrences++ < kMaxOccurrences)
                emit_(series->fields, from, to);
        };
        consider(series->start, series->zone, std::nullopt);
        for (const auto& extra : series->extraDates)
            consider(extra.wall, extra.zone, extra.end);

        // Rules produce nothing before the series starts.
        if (icaltime_compare(series->start, wallTo) > 0)
            continue;
        for (Series::Rule& kept : series->rules) {
            const icalrecurrencetype& rule = kept.rule;
            if (kept.occurrences) {
                const auto& all = *kept.occurrences;
                auto it = std::lower_bound(all.begin(), all.end(), wallFrom_,
                    [](const icaltimetype& a, const icaltimetype& b) { return icaltime_compare(a, b) < 0; });
                for (; it != all.end() && icaltime_compare(*it, wallTo) <= 0 && occurrences <= kMaxOccurrences; ++it)
                    consider(*it, series->zone, std::nullopt);
                continue;
            }
            if (!isNull(rule.until) && icaltime_compare(rule.until, wallFrom_) < 0)
                continue;
            const bool late = icaltime_compare(wallFrom_, series->start) > 0;
            const icaltimetype point = late ? gridPointBefore(rule, series->start, wallFrom_) : series->start;
            icalrecur_iterator* it = nullptr;
            if (kept.subDaily) {
                // Below daily frequency, starting from a later grid point gives the same occurrences.
                it = icalrecur_iterator_new(rule, point);
            } else {
                if (!kept.iterator)
                    kept.iterator = icalrecur_iterator_new(rule, series->start);
                if (kept.iterator && !icalrecur_iterator_set_start(kept.iterator, point)) {
                    icalrecur_iterator_free(kept.iterator);
                    kept.iterator = icalrecur_iterator_new(rule, series->start);
                }
                it = kept.iterator;
            }
            if (!it)
                continue;
            for (int steps = 0;; ++steps) {
                if (steps >= kMaxSteps) {
                    cutShort = true;
                    break;
                }
                const icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next) || icaltime_compare(next, wallTo) > 0 || occurrences > kMaxOccurrences)
                    break;
                if (icaltime_compare(next, wallFrom_) >= 0)
                    consider(next, series->zone, std::nullopt);
            }
            if (kept.subDaily)
                icalrecur_iterator_free(it);
        }
        if (occurrences > kMaxOccurrences)
            cutShort = true;
    }
    if (cutShort && !reportedCutShort_) {
        reportedCutShort_ = true;
        warnings.append(QStringLiteral("repeating event with too many occurrences, cut short"));
    }
}

void IcalItemFile::appendReminders(const CalendarRef& calendar, QList<ReminderRef>& out) const
{
    for (const Reminder& reminder : reminders_) {
        auto copy = std::make_shared<Reminder>(reminder);
        copy->calendar = calendar;
        out.append(std::move(copy));
    }
}

} // namespace platform
