#pragma once

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace testenv {

// Runs the application's loop, does the step on its first turn, and answers
// the loop's exit code, or -1 when the step did not end the loop.
inline int exitCodeOf(std::function<void()> step)
{
    auto returned = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(qApp, [step = std::move(step), returned] {
        step();
        // The loop's next turn only comes if the step did not end it.
        QMetaObject::invokeMethod(qApp, [returned] {
            if (!*returned)
                QCoreApplication::exit(-1);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
    const int code = QCoreApplication::exec();
    *returned = true;
    return code;
}

} // namespace testenv
