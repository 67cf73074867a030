// Reads any bytes as one calendar item file, then asks it for the events of a
// few ranges and for its to-dos, as the store does.
#include "platform/IcalItemFile.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <cstdlib>
#include <ctime>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Floating and date-only times follow the local zone; fix it so runs repeat.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parsed = platform::IcalItemFile::parse(bytes, QStringLiteral("fuzz/item.ics"));
    if (!parsed.file)
        return 0;
    const auto calendar = std::make_shared<const platform::Calendar>(platform::Calendar{"fuzz", "Fuzz", Qt::blue});
    const QDateTime ranges[][2] = {
        {QDateTime(QDate(2024, 6, 3), QTime(0, 0), Qt::LocalTime), QDateTime(QDate(2024, 6, 4), QTime(0, 0), Qt::LocalTime)},
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC)},
        {QDateTime(QDate(1800, 1, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(1800, 1, 2), QTime(0, 0), Qt::UTC)},
    };
    for (const auto& range : ranges) {
        QList<platform::EventRef> events;
        QStringList warnings;
        platform::IcalItemFile::QueryBudget budget;
        parsed.file->appendSingleEvents(range[0].toUTC(), range[1].toUTC(), calendar, events, budget);
        parsed.file->appendRepeatingEvents(range[0].toUTC(), range[1].toUTC(), calendar, events, warnings, budget);
    }
    QList<platform::ReminderRef> reminders;
    parsed.file->appendReminders(calendar, reminders);
    return 0;
}
