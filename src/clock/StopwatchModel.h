#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// One stopwatch, held in memory by the clock engine. Laps are the elapsed
// times at each lap mark, newest first.
struct StopwatchModel {
    QUuid id = QUuid::createUuid();
    double time = 0;
    bool isRunning = false;
    QList<double> laps;
    QString label = QStringLiteral("Stopwatch");

    StopwatchModel() = default;
    StopwatchModel(double time, bool isRunning = false, QList<double> laps = {}, QString label = QStringLiteral("Stopwatch"))
        : time(time), isRunning(isRunning), laps(std::move(laps)), label(std::move(label))
    {
    }

    friend bool operator==(const StopwatchModel&, const StopwatchModel&) = default;
};
