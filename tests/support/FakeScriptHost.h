#pragma once

#include "platform/ScriptHost.h"

#include <QList>

// A script host whose answers the test gives: by default from `answer`, at the
// next turn of the main queue; with `hold` set, only when the test releases them.
class FakeScriptHost : public platform::ScriptHost {
public:
    struct Call {
        QString text;
        QString player;
    };

    void run(const QString& source, const QString& player, Completion done) override;

    // Answers a text; unset answers every text with error -2740 (a text the host does not know).
    std::function<platform::ScriptResult(const QString& text, const QString& player)> answer;
    bool hold = false;
    QList<Call> calls;

    int heldCount() const { return static_cast<int>(held_.size()); }
    // Answers the oldest held call (with `answer`, or with the result given).
    void releaseNext();
    void releaseNext(platform::ScriptResult result);
    void releaseAll();

    // The calls whose text is exactly `text`.
    int count(const QString& text) const;

    // An answer of the probe's shape.
    static platform::ScriptResult probeAnswer(const QString& name, const QString& artist, const QString& state,
        double position, double duration, qint32 id, bool loved, const QString& source,
        const QString& player = QStringLiteral("player"));

private:
    platform::ScriptResult answerFor(const Call& call) const;
    QList<QPair<Call, Completion>> held_;
};
