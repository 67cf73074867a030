#include "platform/UndoManager.h"

namespace platform {

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

void UndoManager::registerUndo(QObject* target, Action action)
{
    Step step{QPointer<QObject>(target), std::move(action)};
    switch (state_) {
    case State::undoing:
        redoStack_.append(std::move(step));
        break;
    case State::redoing:
        undoStack_.append(std::move(step));
        break;
    case State::idle:
        undoStack_.append(std::move(step));
        redoStack_.clear();
        break;
    }
    Q_EMIT changed();
}

void UndoManager::run(QList<Step>& stack, State state)
{
    if (stack.isEmpty() || state_ != State::idle)
        return;
    Step step = stack.takeLast();
    state_ = state;
    if (step.target && step.action)
        step.action();
    state_ = State::idle;
    Q_EMIT changed();
}

void UndoManager::undo()
{
    run(undoStack_, State::undoing);
}

void UndoManager::redo()
{
    run(redoStack_, State::redoing);
}

void UndoManager::removeAllActions()
{
    undoStack_.clear();
    redoStack_.clear();
    Q_EMIT changed();
}

} // namespace platform
