#include "FakeNowPlayingInfo.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

void FakeNowPlayingInfo::get(Handler handler)
{
    ++requests;
    if (hold) {
        held_ << std::move(handler);
        return;
    }
    platform::get<platform::Scheduler>().async([a = answer, handler = std::move(handler)]() { handler(a); });
}

void FakeNowPlayingInfo::releaseAll()
{
    while (!held_.isEmpty())
        held_.takeFirst()(answer);
}
