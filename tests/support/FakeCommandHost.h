#pragma once

#include "platform/CommandHost.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <optional>

// A command host over corners and a scroll direction in memory, with the
// real host's grammar: foreign texts are refused, a corner never written
// reads as 0. Tests can make a corner's read answer something else.
class FakeCommandHost : public platform::CommandHost {
public:
    platform::CommandAnswer run(const QString& command) override;
    // The corners here are the desktop's own, always current: ready runs on the next turn.
    void refreshCorners(std::function<void()> ready) override;

    // Every text received, in order, refused ones included.
    QStringList commands;
    QMap<QString, qint32> corners;
    std::optional<bool> naturalScrolling;
    int dockRestarts = 0;
    int cornerRefreshes = 0;
    // Answers for reads of these corners instead of their value.
    QHash<QString, platform::CommandAnswer> readAnswers;
    // Every command fails to start, as when no process can be created.
    bool cannotStart = false;
};
