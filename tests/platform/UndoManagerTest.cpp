/*
 * Checks that UndoManager replays registered reverse steps. Registrations made while an undo runs
 * land on the redo side, and a fresh registration outside undo or redo empties redo. Undo with
 * nothing left changes nothing. An action whose target QObject has been destroyed is dropped
 * without running.
 */
#include "platform/UndoManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {
// A counter whose every step registers its own reverse, as the box edits do.
struct Counter {
    QObject target;
    int value = 0;
    platform::UndoManager* undo = nullptr;
    void add(int n)
    {
        value += n;
        // The reverse step calls add again with the opposite amount, so running it registers yet
        // another step; that second registration is what gives redo something to replay.
        undo->registerUndo(&target, [this, n] { add(-n); });
    }
};
} // namespace

TEST(UndoManager, RegistrationsDuringUndoBecomeRedoAndAFreshOneClearsRedo)
{
    platform::UndoManager undo;
    QSignalSpy spy(&undo, &platform::UndoManager::changed);
    Counter counter;
    counter.undo = &undo;
    counter.add(1);
    counter.add(10);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());

    undo.undo();
    EXPECT_EQ(counter.value, 1);
    EXPECT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(counter.value, 11);
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    // After the redo the value is 11 again, so these two undos walk it back through 1 to 0.
    undo.undo();
    EXPECT_EQ(counter.value, 0);
    EXPECT_FALSE(undo.canUndo());
    undo.undo(); // nothing left: nothing happens
    EXPECT_EQ(counter.value, 0);

    undo.redo();
    EXPECT_EQ(counter.value, 1);
    counter.add(100);
    EXPECT_FALSE(undo.canRedo()) << "a new edit forgets what could be redone";
    EXPECT_GT(spy.count(), 0);

    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, AnActionWhoseTargetIsGoneDoesNothing)
{
    platform::UndoManager undo;
    auto target = std::make_unique<QObject>();
    bool ran = false;
    undo.registerUndo(target.get(), [&ran] { ran = true; });
    target.reset();
    undo.undo();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(undo.canUndo());
}
