#pragma once

#include "platform/KeyEvents.h"

#include <QByteArray>

struct _XDisplay;

namespace platform {

// Keystrokes through the X display's XTest extension, over a connection of
// our own opened on first use. The V key is the one that types "v", else the
// key in V's place on a US keyboard, so the paste chord works on any layout.
class XTestKeyEvents : public KeyEvents {
public:
    explicit XTestKeyEvents(QByteArray displayName = QByteArray()) : displayName_(std::move(displayName)) {}
    ~XTestKeyEvents() override;

    bool post(Key key, bool down) override;

private:
    bool connect();

    QByteArray displayName_;
    _XDisplay* display_ = nullptr;
    bool tried_ = false;
    bool hasXTest_ = false;
};

} // namespace platform
