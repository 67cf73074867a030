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
    // The same file twice in one calendar: the second copy leaves out what the first holds.
    const auto overlap = platform::IcalItemFile::overlapOf({parsed.file.get(), parsed.file.get()});
    for (const auto& range : ranges) {
        QList<platform::EventRef> events;
        QStringList warnings;
        platform::IcalItemFile::QueryBudget budget;
        for (const auto& leftOut : overlap.leftOut) {
            parsed.file->appendSingleEvents(range[0].toUTC(), range[1].toUTC(), calendar, events, budget, leftOut.get());
            parsed.file->appendRepeatingEvents(
                range[0].toUTC(), range[1].toUTC(), calendar, events, warnings, budget, leftOut.get());
        }
    }
    QList<platform::ReminderRef> reminders;
    for (const auto& leftOut : overlap.leftOut)
        parsed.file->appendReminders(calendar, reminders, leftOut.get());
    return 0;
}
