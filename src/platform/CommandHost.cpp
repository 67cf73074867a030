/*
 * Parses the exact desktop command texts into HostCommand values and builds the CommandAnswer a
 * host returns. Matching is on whole strings: each pattern is anchored, so an extra, missing or
 * doubled blank makes parse return none. refused logs the rejected text before answering with a
 * failure.
 */
#include "platform/CommandHost.h"

#include "platform/Log.h"

#include <QRegularExpression>

#include <limits>

namespace platform {

namespace {
// Capture group 1 of each corner pattern is the key.
const QString kCorner = QStringLiteral("(wvous-(?:tl|tr|bl|br)-corner)");
} // namespace

const QStringList& HostCommand::cornerKeys()
{
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QStringList keys{QStringLiteral("wvous-tl-corner"), QStringLiteral("wvous-tr-corner"),
        QStringLiteral("wvous-bl-corner"), QStringLiteral("wvous-br-corner")};
    return keys;
}

std::optional<HostCommand> HostCommand::parse(const QString& text)
{
    // Compiled once across calls; the dots are escaped so that only literal dots match.
    static const QRegularExpression read(
        QRegularExpression::anchoredPattern(QStringLiteral("defaults read com\\.apple\\.dock ") + kCorner));
    static const QRegularExpression write(QRegularExpression::anchoredPattern(
        QStringLiteral("defaults write com\\.apple\\.dock ") + kCorner + QStringLiteral(" -int (-?[0-9]{1,10})")));
    static const QRegularExpression scroll(QRegularExpression::anchoredPattern(
        QStringLiteral("defaults write NSGlobalDomain com\\.apple\\.swipescrolldirection -bool (true|false)")));

    HostCommand command;
    // A default-constructed command already has the kind restartDock.
    if (text == QLatin1String("killall Dock"))
        return command;
    if (const auto m = read.match(text); m.hasMatch()) {
        command.kind = Kind::readCorner;
        command.key = m.captured(1);
        return command;
    }
    if (const auto m = write.match(text); m.hasMatch()) {
        bool ok = false;
        const qint64 value = m.captured(2).toLongLong(&ok);
        // Ten digits can exceed qint32: 2147483647 and -2147483648 pass, while 2147483648 and
        // 9999999999 are refused.
        if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            return std::nullopt;
        command.kind = Kind::writeCorner;
        command.key = m.captured(1);
        command.value = static_cast<qint32>(value);
        return command;
    }
    if (const auto m = scroll.match(text); m.hasMatch()) {
        command.kind = Kind::writeScrollDirection;
        // The pattern admits only true or false, so any capture other than true means false.
        command.natural = m.captured(1) == QLatin1String("true");
        return command;
    }
    return std::nullopt;
}

CommandAnswer CommandAnswer::success(QByteArray output)
{
    // started stays true and exitStatus stays 0 from the member defaults.
    CommandAnswer answer;
    answer.standardOutput = std::move(output);
    return answer;
}

CommandAnswer CommandAnswer::failure(int status)
{
    CommandAnswer answer;
    answer.exitStatus = status;
    return answer;
}

CommandAnswer CommandAnswer::refused(const QString& text)
{
    log(QStringLiteral("CommandHost: Refused a command outside its grammar: ") + quotedText(text));
    // What a shell answers for a command it cannot find.
    return failure(127);
}

} // namespace platform
