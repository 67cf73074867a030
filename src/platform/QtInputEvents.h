#pragma once

#include "platform/InputMonitors.h"
#include "platform/WheelGestures.h"

#include <QObject>

class QKeyEvent;

namespace platform {

// The window's local events, read the system's way and handed to the
// monitor hub before the window itself sees them: key downs (with their
// physical key position and produced characters) and scrolls (with phases,
// which X11's wheel events get from their timing first).
// An event a monitor swallows goes no further, and a key a monitor takes
// never triggers a shortcut. A key the monitors pass that is the shortcut of
// one of the window's actions triggers it, whether or not the window is active.
class QtInputEvents : public QObject {
    Q_OBJECT
public:
    // Watches the window's keys and its viewport's scrolls.
    QtInputEvents(QObject* keySource, QObject* scrollSource, QObject* parent = nullptr);

    static KeyEvent keyEvent(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool triggerKeyEquivalent(const QKeyEvent& event) const;

    QObject* keySource_;
    QObject* scrollSource_;
    // The key a shortcut check already delivered, and what the monitors said.
    struct Delivered {
        quint64 timestamp = 0;
        int key = 0;
        quint32 scanCode = 0;
        bool passed = true;
    };
    std::optional<Delivered> delivered_;
    WheelGestures wheelGestures_;
};

} // namespace platform
