#include "FakeCommandHost.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

using platform::CommandAnswer;
using platform::HostCommand;

CommandAnswer FakeCommandHost::run(const QString& command)
{
    commands.append(command);
    if (cannotStart) {
        CommandAnswer answer;
        answer.started = false;
        return answer;
    }
    const auto parsed = HostCommand::parse(command);
    if (!parsed)
        return CommandAnswer::refused(command);
    switch (parsed->kind) {
    case HostCommand::Kind::readCorner:
        if (readAnswers.contains(parsed->key))
            return readAnswers.value(parsed->key);
        return CommandAnswer::success(QByteArray::number(corners.value(parsed->key, 0)) + '\n');
    case HostCommand::Kind::writeCorner:
        corners.insert(parsed->key, parsed->value);
        break;
    case HostCommand::Kind::writeScrollDirection:
        naturalScrolling = parsed->natural;
        break;
    case HostCommand::Kind::restartDock:
        ++dockRestarts;
        break;
    }
    return CommandAnswer::success();
}

void FakeCommandHost::refreshCorners(std::function<void()> ready)
{
    ++cornerRefreshes;
    platform::get<platform::Scheduler>().async([ready = std::move(ready)] {
        if (ready)
            ready();
    });
}
