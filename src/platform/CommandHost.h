#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// The only commands the system sends to the desktop, parsed from their exact
// texts:
//   defaults read com.apple.dock wvous-(tl|tr|bl|br)-corner
//   defaults write com.apple.dock wvous-(tl|tr|bl|br)-corner -int N
//   defaults write NSGlobalDomain com.apple.swipescrolldirection -bool true|false
//   killall Dock
struct HostCommand {
    enum class Kind { readCorner, writeCorner, writeScrollDirection, restartDock };

    Kind kind = Kind::restartDock;
    // The hot-corner key, for the corner commands.
    QString key;
    // The corner's action code, for a corner write.
    qint32 value = 0;
    // Natural scrolling, for the scroll write.
    bool natural = false;

    // The four corner keys: top left, top right, bottom left, bottom right.
    static const QStringList& cornerKeys();
    // None for every text outside the grammar, down to a stray blank.
    static std::optional<HostCommand> parse(const QString& text);
};

// What a command left behind, as a process would: whether it ran at all, its
// exit status and its standard output.
struct CommandAnswer {
    bool started = true;
    int exitStatus = 0;
    QByteArray standardOutput;

    static CommandAnswer success(QByteArray output = {});
    static CommandAnswer failure(int status = 1);
    // The answer to a text outside the grammar, with its log line.
    static CommandAnswer refused(const QString& text);
};

// Runs the system's desktop commands without a shell. Main thread; returns
// without waiting on any other party.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    virtual CommandAnswer run(const QString& command) = 0;
    // Brings what the corner reads answer up to date with the desktop's own
    // hot corners, then calls ready on the main thread on a later turn, in the
    // order asked. Never waits: while the desktop has not answered in time
    // the corner reads fail, so nothing unknown is backed up or cleared.
    virtual void refreshCorners(std::function<void()> ready) = 0;
};

} // namespace platform
