/*
 * Measures the box's file handling on the test fakes: listing and publishing 10,000 files, a
 * clean-up pass that moves expired files to the trash, and copying a drop of 1,000 files. Each
 * benchmark starts from freshBox, which installs the fakes and empties both the box folder and the
 * Trash under XDG_DATA_HOME. It then builds a BoxManager and runs the fake scheduler's pending
 * work, so start-up tasks stay out of the timed loops. The clean-up pass is driven by the fake
 * file operations' createdDates map and the fake clock's advance, and counted through the fake
 * trash's moved list.
 */
#include "FakeFileOperations.h"
#include "FakeScheduler.h"
#include "FakeTrash.h"
#include "TestPlatform.h"

#include "box/BoxListing.h"
#include "box/BoxManager.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {

QString boxFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/ZORIM Box");
}

// An empty box, with the Trash emptied too.
QString freshBox()
{
    testenv::installFakes();
    // Clearing both folders keeps files from earlier runs out of the listing and out of the
    // trash's moved count.
    QDir(boxFolder()).removeRecursively();
    QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")).removeRecursively();
    QDir().mkpath(boxFolder());
    return boxFolder();
}

void fill(const QString& folder, const QString& prefix, int count)
{
    // Names are prefix, index and ".txt", e.g. "file-0.txt" to "file-9999.txt", each holding the
    // same ten bytes.
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QLatin1Char('/') + prefix + QString::number(i) + QStringLiteral(".txt"));
        file.open(QIODevice::WriteOnly);
        file.write("small file");
    }
}

// Read, sort and publish a box of 10,000 files (target: under 50 ms).
void BM_ListBoxOf10000Files(benchmark::State& state)
{
    const QString box = freshBox();
    fill(box, QStringLiteral("file-"), 10000);
    BoxManager manager;
    // Work the manager scheduled when it was constructed runs here, before timing starts.
    testenv::scheduler().runPending();
    for (auto _ : state) {
        // Each iteration rereads and sorts the whole folder and publishes it again; the items
        // counter reports the published size.
        boxlisting::Listing listing = boxlisting::list(box, platform::get<platform::FileOperations>());
        manager.setDroppedFiles(listing.items);
    }
    state.counters["items"] = static_cast<double>(manager.droppedFiles().size());
}
BENCHMARK(BM_ListBoxOf10000Files)->Unit(benchmark::kMillisecond);

// One clean-up pass over 10,000 files of which 100 have expired, with the
// real Trash and the listing that follows (target: under 100 ms).
void BM_CleanUpPassOver10000Files(benchmark::State& state)
{
    const QString box = freshBox();
    fill(box, QStringLiteral("keep-"), 9900);
    auto& files = testenv::fileOperations();
    FakeScheduler& clock = testenv::scheduler();
    BoxManager manager;
    clock.runPending();
    int round = 0;
    int moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new prefix each round ("old0-", "old1-", ...) keeps new names from meeting files moved
        // in earlier rounds.
        const QString prefix = QStringLiteral("old%1-").arg(round++);
        fill(box, prefix, 100);
        for (int i = 0; i < 100; ++i)
            files.createdDates[prefix + QString::number(i) + QStringLiteral(".txt")] = clock.now().addDays(-2);
        testenv::trash().moved.clear();
        state.ResumeTiming();
        // The 600-second advance fires the pass's timer inside the timed region, so the pass and
        // its listing are both measured.
        clock.advance(600); // the pass runs on its timer
        moved = static_cast<int>(testenv::trash().moved.size());
    }
    state.counters["moved_per_pass"] = moved;
    state.counters["items_after"] = static_cast<double>(manager.droppedFiles().size());
}
BENCHMARK(BM_CleanUpPassOver10000Files)->Unit(benchmark::kMillisecond)->Iterations(10);

// One drop of 1,000 small files, copied and listed (target: under 1 s).
void BM_AddThousandFilesInOneDrop(benchmark::State& state)
{
    const QString source = testenv::makeTempDir(QStringLiteral("drop"));
    fill(source, QStringLiteral("dropped-"), 1000);
    QList<QUrl> urls;
    for (int i = 0; i < 1000; ++i)
        urls << QUrl::fromLocalFile(source + QStringLiteral("/dropped-") + QString::number(i) + QStringLiteral(".txt"));
    freshBox();
    BoxManager manager;
    testenv::scheduler().runPending();
    for (auto _ : state) {
        state.PauseTiming();
        // Each drop copies into an empty box rather than onto the previous round's copies.
        QDir(boxFolder()).removeRecursively();
        QDir().mkpath(boxFolder());
        state.ResumeTiming();
        manager.addFiles(urls);
        // Running the pending work lets the scheduled copy and listing finish inside the timing.
        testenv::scheduler().runPending();
    }
    state.counters["items"] = static_cast<double>(manager.droppedFiles().size());
}
BENCHMARK(BM_AddThousandFilesInOneDrop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
