#pragma once

#include "platform/Responder.h"

class QObject;

namespace platform {

// Walks from the focused object up its parents and calls the first slot named
// after the action ("paste:" calls paste()); Qt's text fields offer the edit ones.
class FocusResponder : public Responder {
public:
    bool sendAction(const QString& action) override;
    // The same walk from any object.
    static bool sendActionTo(QObject* first, const QString& action);
};

} // namespace platform
