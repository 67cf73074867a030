#pragma once

#include "platform/Sharing.h"

#include <QStringList>

#include <functional>

namespace platform {

// Sharing through the programs a Linux desktop installs: mail through
// xdg-email, sending to a nearby device through bluetooth-sendto or
// blueman-sendto, to a paired phone through kdeconnect-handler. The send
// window is placed through X11.
class DesktopSharing : public Sharing {
public:
    // Finds a program by name on the search path; empty when absent.
    using ProgramFinder = std::function<QString(const QString& name)>;
    // Starts a program with arguments, detached; its process id, or 0 when it did not start.
    using Starter = std::function<qint64(const QString& program, const QStringList& arguments)>;

    DesktopSharing();
    DesktopSharing(ProgramFinder find, Starter start);

    QList<Service> services() const override;
    bool share(const QString& serviceId, const QList<QUrl>& files) override;
    bool openSendWindow(const QList<QUrl>& files) override;
    QSize desktopSize() const override;
    std::optional<QString> placeSendWindow(const QRect& frame) override;

    // The runs, each a program and its arguments, that hand the files to a
    // service; none when the service is not installed, or no file is local
    // and the service is not the send window.
    QList<QStringList> commands(const QString& serviceId, const QList<QUrl>& files) const;

    inline static const QString emailService = QStringLiteral("email");
    inline static const QString deviceService = QStringLiteral("device");
    inline static const QString phoneService = QStringLiteral("phone");

private:
    QString program(const QString& serviceId) const;

    ProgramFinder find_;
    Starter start_;
    qint64 sendWindowProcess_ = 0;
};

} // namespace platform
