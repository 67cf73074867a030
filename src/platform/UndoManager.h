#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {

// The undo manager that the Edit menu's Undo and Redo drive. An action
// registered while undoing becomes the redo step, one registered while redoing
// the next undo step, and any other registration clears the redo steps.
// Main thread only.
class UndoManager : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr);

    // The action runs only while the target still exists.
    void registerUndo(QObject* target, Action action);

    bool canUndo() const { return !undoStack_.isEmpty(); }
    bool canRedo() const { return !redoStack_.isEmpty(); }
    bool isUndoing() const { return state_ == State::undoing; }
    bool isRedoing() const { return state_ == State::redoing; }

    void undo();
    void redo();
    void removeAllActions();

Q_SIGNALS:
    // After every change of the steps on offer.
    void changed();

private:
    struct Step {
        QPointer<QObject> target;
        Action action;
    };
    enum class State { idle, undoing, redoing };

    void run(QList<Step>& stack, State state);

    QList<Step> undoStack_;
    QList<Step> redoStack_;
    State state_ = State::idle;
};

} // namespace platform
