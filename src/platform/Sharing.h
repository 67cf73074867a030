#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// The desktop's ways of handing files to someone else: the sharing services
// installed (mail, sending to a nearby device) and the window that sends
// files to a device. Programs are started directly, never through a shell,
// and never waited for.
class Sharing {
public:
    struct Service {
        QString id;
        // The menu's text and symbol name.
        QString title;
        QString symbol;
        friend bool operator==(const Service&, const Service&) = default;
    };

    virtual ~Sharing() = default;

    // The installed services that take files, in menu order.
    virtual QList<Service> services() const = 0;
    // Hands the files to the service; false when it could not be started.
    virtual bool share(const QString& serviceId, const QList<QUrl>& files) = 0;
    // Opens the send-to-device window with the files; false when no such
    // window is installed or it did not start.
    virtual bool openSendWindow(const QList<QUrl>& files) = 0;
    // The size of the desktop the send window is placed on.
    virtual QSize desktopSize() const = 0;
    // Moves the send window opened last to the frame (desktop points); the
    // reason when it cannot.
    virtual std::optional<QString> placeSendWindow(const QRect& frame) = 0;
};

} // namespace platform
