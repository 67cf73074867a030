#pragma once

#include <QString>
#include <QUuid>

// One countdown timer, held in memory by the clock engine. Copies keep the
// id, so every copy names the same timer.
struct TimerModel {
    QUuid id = QUuid::createUuid();
    qint64 duration = 0;
    qint64 remaining = 0;
    bool isRunning = false;
    bool isRinging = false;
    QString label = QStringLiteral("Timer");

    TimerModel(qint64 duration, qint64 remaining, bool isRunning = false, bool isRinging = false,
        QString label = QStringLiteral("Timer"))
        : duration(duration), remaining(remaining), isRunning(isRunning), isRinging(isRinging), label(std::move(label))
    {
    }

    friend bool operator==(const TimerModel&, const TimerModel&) = default;
};
