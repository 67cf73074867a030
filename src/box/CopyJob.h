#pragma once

#include "platform/FileOperations.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// Files copied into a folder on a thread of the job's own, one after the
// other, so a drop never waits for another. A file whose copy moves no
// further for stallSeconds (its source stopped answering: a share whose
// network went) is given up: one line says so, what it left is swept away,
// and the job goes on with its next file on a fresh thread; the thread that
// waits on the source is left to it, and nothing waits for that thread.
class CopyJob : public std::enable_shared_from_this<CopyJob> {
public:
    static constexpr double stallSeconds = 60;
    // How often the watch looks at the file under way.
    static constexpr double watchSeconds = 5;

    struct Outcome {
        bool placed = false; // a new entry is in the folder
        platform::FileResult error;
    };
    // Copies one file (by its place in the list), on the job's thread; the watch hears its progress and
    // stops it. Before it gives the copy its name it must ask mayPlace(),
    // which says no once the file was given up.
    using CopyOne = std::function<Outcome(qsizetype index, const QByteArray& source,
        const std::shared_ptr<platform::CopyWatch>& watch, const std::function<bool()>& mayPlace)>;
    struct Hooks {
        CopyOne copy;
        // What each log line of a failed file begins with.
        QString failure;
        // On the main thread: a file has landed; the last file has ended.
        std::function<void()> placed;
        std::function<void()> finished;
        // On any thread, once for every file however it ended (placed,
        // failed, given up or never begun), by its place in the list.
        std::function<void(qsizetype index)> ended;
    };

    // Starts copying the sources (paths as bytes) into the folder.
    static std::shared_ptr<CopyJob> start(QList<QByteArray> sources, QString folder, Hooks hooks);

    // Ends the job early: the file under way stops at its next piece and
    // leaves nothing; each file not begun gets its line. Main thread.
    void stop();

    // For the quit: stops every job of the program, also those no service
    // owns (a save to Downloads). The quit's wait for threads of their own
    // then lets them clear away what they made.
    static void stopAll();

    CopyJob(QList<QByteArray> sources, QString folder, Hooks hooks);

private:
    struct Run {
        qsizetype index = 0;
        std::shared_ptr<platform::CopyWatch> watch = std::make_shared<platform::CopyWatch>();
        bool givenUp = false;
        bool placing = false;
        bool done = false;
    };

    void spawn();
    void work();
    void watch();
    void giveUp(const std::shared_ptr<Run>& run);
    void finish();

    const QList<QByteArray> sources_;
    const QString folder_;
    const Hooks hooks_;
    const std::shared_ptr<platform::Scheduler> scheduler_;
    const std::shared_ptr<platform::FileOperations> files_;

    // Shared with the job's threads.
    std::mutex mutex_;
    qsizetype next_ = 0;
    std::shared_ptr<Run> current_;
    bool stopped_ = false;

    // Main thread only.
    bool finished_ = false;
    platform::TimerHandle watchdog_;
    std::shared_ptr<Run> watched_;
    quint64 seenProgress_ = 0;
    QDateTime lastMove_;
};
