#include "FakeScriptHost.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

void FakeScriptHost::run(const QString& source, const QString& player, Completion done)
{
    const Call call{source, player};
    calls << call;
    if (hold) {
        held_.append({call, std::move(done)});
        return;
    }
    platform::get<platform::Scheduler>().async(
        [result = answerFor(call), done = std::move(done)]() { done(result); });
}

platform::ScriptResult FakeScriptHost::answerFor(const Call& call) const
{
    if (answer)
        return answer(call.text, call.player);
    return platform::ScriptResult::failure(-2740, QStringLiteral("A syntax error"));
}

void FakeScriptHost::releaseNext()
{
    if (held_.isEmpty())
        return;
    auto [call, done] = held_.takeFirst();
    done(answerFor(call));
}

void FakeScriptHost::releaseNext(platform::ScriptResult result)
{
    if (held_.isEmpty())
        return;
    auto [call, done] = held_.takeFirst();
    done(std::move(result));
}

void FakeScriptHost::releaseAll()
{
    while (!held_.isEmpty())
        releaseNext();
}

int FakeScriptHost::count(const QString& text) const
{
    int n = 0;
    for (const Call& call : calls)
        n += call.text == text ? 1 : 0;
    return n;
}

platform::ScriptResult FakeScriptHost::probeAnswer(const QString& name, const QString& artist, const QString& state,
    double position, double duration, qint32 id, bool loved, const QString& source, const QString& player)
{
    using V = platform::ScriptValue;
    platform::ScriptResult result;
    result.value = V::list({V::text(name), V::text(artist), V::text(state), V::number(position), V::number(duration),
        V::number(id), V::boolean(loved), V::text(source)});
    result.player = player;
    return result;
}
