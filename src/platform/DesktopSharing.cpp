/*
 * Offers sharing through desktop programs found on the search path and starts them detached, with
 * the files as arguments. program maps a service id to the first tool that is installed, services
 * lists the ids whose tool exists, and commands builds the argument lists that share starts
 * through the Starter. share keeps the process id of the latest Bluetooth run; placeSendWindow
 * later looks that id up among the X11 clients to move and resize the window. The finder and
 * starter come from the constructor, and the default constructor searches the path and starts real
 * processes.
 */
#include "platform/DesktopSharing.h"

#include "platform/X11WindowSystem.h"
#include "platform/XcbReply.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 1 asks only for an atom that already exists, so an unknown name gives XCB_ATOM_NONE and
    // is not created; a failed request also gives NONE.
    auto answer = xcbReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(qstrlen(name)), name), nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The CARDINAL or WINDOW values of a property.
std::vector<uint32_t> values(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // Reads up to 65536 32-bit units from offset 0 and leaves the property in place.
    auto answer = xcbReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 65536), nullptr));
    // Only 32-bit data is read; a missing property or one of another type yields an empty list.
    if (!answer || answer->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(answer.get()));
    // The length is in bytes, so it is divided into four-byte values: 8 bytes give 2 values.
    return {data, data + xcb_get_property_value_length(answer.get()) / 4};
}

QStringList localPaths(const QList<QUrl>& files)
{
    QStringList paths;
    for (const QUrl& url : files) {
        // Remote URLs are dropped, so a list of web links alone counts as no files.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

DesktopSharing::DesktopSharing()
    : DesktopSharing([](const QString& name) { return QStandardPaths::findExecutable(name); },
        [](const QString& program, const QStringList& arguments) {
            qint64 pid = 0;
            // A start that fails yields 0, the Starter's sign that no process ran.
            return QProcess::startDetached(program, arguments, QString(), &pid) ? pid : qint64(0);
        })
{
}

DesktopSharing::DesktopSharing(ProgramFinder find, Starter start) : find_(std::move(find)), start_(std::move(start)) {}

QString DesktopSharing::program(const QString& serviceId) const
{
    // Order matters: bluetooth-sendto is tried before blueman-sendto. An unknown id has no
    // candidates, so it has no program.
    const QStringList candidates = serviceId == emailService ? QStringList{QStringLiteral("xdg-email")}
        : serviceId == deviceService ? QStringList{QStringLiteral("bluetooth-sendto"), QStringLiteral("blueman-sendto")}
        : serviceId == phoneService  ? QStringList{QStringLiteral("kdeconnect-handler")}
                                     : QStringList{};
    for (const QString& name : candidates) {
        const QString found = find_(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QList<Sharing::Service> DesktopSharing::services() const
{
    QList<Service> offered;
    // Services appear in a fixed order, email, Bluetooth, then phone, each only when its program
    // is found; the search runs again on every call.
    if (!program(emailService).isEmpty())
        offered << Service{emailService, QStringLiteral("Email"), QStringLiteral("envelope")};
    if (!program(deviceService).isEmpty())
        offered << Service{deviceService, QStringLiteral("Bluetooth"), QStringLiteral("dot.radiowaves.left.and.right")};
    if (!program(phoneService).isEmpty())
        offered << Service{phoneService, QStringLiteral("KDE Connect"), QStringLiteral("iphone")};
    return offered;
}

QList<QStringList> DesktopSharing::commands(const QString& serviceId, const QList<QUrl>& files) const
{
    const QString tool = program(serviceId);
    const QStringList paths = localPaths(files);
    // The send window opens without files too: it then asks for them.
    if (tool.isEmpty() || (paths.isEmpty() && serviceId != deviceService))
        return {};
    // After "--" no file name is ever read as an option.
    if (serviceId == phoneService) {
        // The phone handler takes one file a run.
        QList<QStringList> runs;
        for (const QString& path : paths)
            runs << QStringList{tool, QStringLiteral("--"), path};
        return runs;
    }
    // For two files a and b, email gives xdg-email --attach a --attach b and the device service
    // gives the tool, --, a and b. A device run without files is the tool alone.
    QStringList arguments{tool};
    if (serviceId == emailService) {
        for (const QString& path : paths)
            arguments << QStringLiteral("--attach") << path;
    } else if (!paths.isEmpty()) {
        arguments << QStringLiteral("--") << paths;
    }
    return {arguments};
}

bool DesktopSharing::share(const QString& serviceId, const QList<QUrl>& files)
{
    const QList<QStringList> runs = commands(serviceId, files);
    // An empty run list counts as not started.
    bool started = !runs.isEmpty();
    // Every run is started even after one fails, but a single pid of 0 makes the result false.
    for (QStringList arguments : runs) {
        const QString tool = arguments.takeFirst();
        const qint64 pid = start_(tool, arguments);
        // Only a device run that started is kept, and a later one replaces the earlier process id.
        if (serviceId == deviceService && pid > 0)
            sendWindowProcess_ = pid;
        started = started && pid > 0;
    }
    return started;
}

bool DesktopSharing::openSendWindow(const QList<QUrl>& files)
{
    return share(deviceService, files);
}

QSize DesktopSharing::desktopSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The whole virtual desktop of the primary screen, or an empty size when there is no screen.
    return screen ? screen->virtualSize() : QSize();
}

std::optional<QString> DesktopSharing::placeSendWindow(const QRect& frame)
{
    xcb_connection_t* connection = X11WindowSystem::applicationConnection();
    if (!connection)
        return QStringLiteral("No X11 display to place the window on");
    // Each failure comes back as text; none means the request was sent.
    if (sendWindowProcess_ <= 0)
        return QStringLiteral("No send window was opened");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem <= 0)
        return QStringLiteral("No X11 screen");
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t clients = atom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    xcb_window_t found = XCB_WINDOW_NONE;
    // Every client window is checked, so when several belong to the process the last one in the
    // list wins.
    for (const uint32_t window : values(connection, root, clients, XCB_ATOM_WINDOW)) {
        const std::vector<uint32_t> pid = values(connection, window, pidAtom, XCB_ATOM_CARDINAL);
        if (!pid.empty() && pid.front() == static_cast<uint32_t>(sendWindowProcess_))
            found = window;
    }
    if (found == XCB_WINDOW_NONE)
        return QStringLiteral("The send window (process %1) is not on screen").arg(sendWindowProcess_);
    // The frame is in device-independent pixels and X11 takes physical ones: at ratio 2, a frame
    // at (100, 50) of 800x600 becomes (200, 100) at 1600x1200.
    const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    const uint32_t geometry[] = {static_cast<uint32_t>(qRound(frame.x() * ratio)),
        static_cast<uint32_t>(qRound(frame.y() * ratio)), static_cast<uint32_t>(qRound(frame.width() * ratio)),
        static_cast<uint32_t>(qRound(frame.height() * ratio))};
    xcb_configure_window(connection, found,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, geometry);
    // The request is sent but not confirmed, so success means it went out, not that the window
    // moved.
    xcb_flush(connection);
    return std::nullopt;
}

} // namespace platform
