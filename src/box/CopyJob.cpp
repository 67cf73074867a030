#include "box/CopyJob.h"

#include "platform/Log.h"
#include "platform/Platform.h"

#include <QFile>

#include <vector>

namespace {

// Every job of the program, for the quit.
struct Jobs {
    std::mutex mutex;
    std::vector<std::weak_ptr<CopyJob>> jobs;
};

Jobs& jobs()
{
    // Never destroyed: a job's thread may end after the program's own end.
    static Jobs* all = new Jobs;
    return *all;
}

} // namespace

CopyJob::CopyJob(QList<QByteArray> sources, QString folder, Hooks hooks)
    : sources_(std::move(sources)), folder_(std::move(folder)), hooks_(std::move(hooks)),
      scheduler_(platform::shared<platform::Scheduler>()), files_(platform::shared<platform::FileOperations>())
{
}

std::shared_ptr<CopyJob> CopyJob::start(QList<QByteArray> sources, QString folder, Hooks hooks)
{
    auto job = std::make_shared<CopyJob>(std::move(sources), std::move(folder), std::move(hooks));
    {
        Jobs& all = jobs();
        std::lock_guard lock(all.mutex);
        std::erase_if(all.jobs, [](const std::weak_ptr<CopyJob>& known) { return known.expired(); });
        all.jobs.push_back(job);
    }
    job->watchdog_ = job->scheduler_->every(watchSeconds, [weak = std::weak_ptr<CopyJob>(job)] {
        if (const auto self = weak.lock())
            self->watch();
    });
    job->spawn();
    return job;
}

void CopyJob::spawn()
{
    scheduler_->detached([self = shared_from_this()] { self->work(); });
}

void CopyJob::work()
{
    for (;;) {
        std::shared_ptr<Run> run;
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || next_ >= sources_.size())
                break;
            run = std::make_shared<Run>();
            run->index = next_++;
            current_ = run;
        }
        const auto mayPlace = [this, run] {
            std::lock_guard lock(mutex_);
            if (run->givenUp)
                return false;
            run->placing = true;
            return true;
        };
        const Outcome outcome = hooks_.copy(run->index, sources_[run->index], run->watch, mayPlace);
        {
            std::lock_guard lock(mutex_);
            // Given up while it waited on its source: the job went on without
            // this thread and has said what became of the file.
            if (run->givenUp)
                return;
            run->done = true;
            if (current_ == run)
                current_.reset();
        }
        if (outcome.error) {
            platform::log(hooks_.failure + outcome.error->description);
            // Whatever a failed copy, or an earlier one, could not clear away.
            files_->sweepLeftovers(folder_);
        }
        hooks_.ended(run->index);
        if (outcome.placed) {
            scheduler_->async([self = shared_from_this()] {
                if (!self->finished_)
                    self->hooks_.placed();
            });
        }
    }
    scheduler_->async([self = shared_from_this()] { self->finish(); });
}

void CopyJob::watch()
{
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(mutex_);
        run = current_;
    }
    if (!run) {
        watched_.reset();
        return;
    }
    const quint64 progress = run->watch->progress;
    const QDateTime now = scheduler_->now();
    if (run != watched_ || progress != seenProgress_) {
        watched_ = run;
        seenProgress_ = progress;
        lastMove_ = now;
        return;
    }
    if (platform::secondsBetween(lastMove_, now) >= stallSeconds)
        giveUp(run);
}

void CopyJob::giveUp(const std::shared_ptr<Run>& run)
{
    bool more = false;
    {
        std::lock_guard lock(mutex_);
        if (run->placing || run->done || current_ != run)
            return;
        run->givenUp = true;
        // Should the source ever answer, the copy ends there.
        run->watch->stop = true;
        current_.reset();
        more = !stopped_ && next_ < sources_.size();
    }
    watched_.reset();
    platform::log(hooks_.failure
        + QStringLiteral("Nothing came from the source for %1 seconds; the copy was given up (%2)")
              .arg(stallSeconds)
              .arg(QFile::decodeName(sources_[run->index])));
    hooks_.ended(run->index);
    // What the copy made so far goes; what other copies are making stays.
    scheduler_->detached([files = files_, folder = folder_] { files->sweepLeftovers(folder); });
    if (more)
        spawn();
    else
        finish();
}

void CopyJob::finish()
{
    if (finished_)
        return;
    finished_ = true;
    watchdog_.cancel();
    hooks_.finished();
}

void CopyJob::stop()
{
    QList<qsizetype> notBegun;
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
        if (current_)
            current_->watch->stop = true;
        for (qsizetype i = next_; i < sources_.size(); ++i)
            notBegun << i;
        next_ = sources_.size();
    }
    watchdog_.cancel();
    for (const qsizetype index : notBegun) {
        platform::log(hooks_.failure
            + QStringLiteral("Stopped before the copy began (%1)").arg(QFile::decodeName(sources_[index])));
        hooks_.ended(index);
    }
}

void CopyJob::stopAll()
{
    std::vector<std::shared_ptr<CopyJob>> live;
    {
        Jobs& all = jobs();
        std::lock_guard lock(all.mutex);
        for (const std::weak_ptr<CopyJob>& known : all.jobs) {
            if (auto job = known.lock())
                live.push_back(std::move(job));
        }
    }
    for (const auto& job : live)
        job->stop();
}
