#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace platform {

// SIGTERM (a session that ends, a service manager) and SIGINT (Control-C in a
// terminal) quit the application as its menu does, so that it ends in order
// and writes what it keeps. The handler only writes the signal's number to a
// pipe; the number reaches the callback on the main thread's event loop. The
// first signal also gives the signal back its default action, so a second
// one ends a process whose quit is stuck. A signal ignored when the process
// started (a background job's SIGINT) stays ignored. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signal)> received, QObject* parent = nullptr);
    // Gives both signals back the actions they had.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // "SIGTERM", "SIGINT".
    static QString name(int signal);

private:
    void readPipe();

    std::function<void(int)> received_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform
