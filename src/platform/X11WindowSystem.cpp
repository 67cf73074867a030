/*
 * Drives an X11 panel window through xcb: it marks the window as a dock kept above others on every
 * desktop, cuts its outline and input area with the SHAPE extension, sets or clears a blur-behind
 * region, and grabs or releases the keyboard. The constructor finds the root window and screen,
 * probes SHAPE, XFixes and the input extension, reads compositor and blur support once, and
 * installs the object as the application's native event filter. nativeEventFilter re-reads that
 * support when the compositing selection changes. While an input-only catcher window covers the
 * area beside the cut, it also hands the catcher's pointer events to the panel and swallows
 * crossings between the two. setShape, setInputBesideShape, placeCatcher and the crossing filters
 * share the cut, catcher region and origin state.
 */
#include "platform/X11WindowSystem.h"
#include "platform/XcbReply.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// Window coordinates in points to the native pixels X11 counts in.
std::vector<xcb_rectangle_t> nativeRects(QWindow* window, const QRegion& region)
{
    // Left and top edges are floored and right and bottom edges ceiled, so a rect never shrinks:
    // at ratio 1.5, QRect(1, 1, 3, 3) gives x = floor(1.5) = 1 and right = ceil(6) = 6, so width
    // 5.
    const qreal ratio = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region) {
        const int x = static_cast<int>(std::floor(r.x() * ratio));
        const int y = static_cast<int>(std::floor(r.y() * ratio));
        const int w = static_cast<int>(std::ceil((r.x() + r.width()) * ratio)) - x;
        const int h = static_cast<int>(std::ceil((r.y() + r.height()) * ratio)) - y;
        // Degenerate results are skipped so no zero-sized rectangle reaches the server.
        if (w <= 0 || h <= 0)
            continue;
        // xcb rectangles hold 16-bit signed origins and unsigned sizes, so origins are clamped to
        // -32768..32767 and sizes capped at 65535 instead of wrapping.
        rects.push_back({static_cast<int16_t>(std::clamp(x, -32768, 32767)), static_cast<int16_t>(std::clamp(y, -32768, 32767)),
            static_cast<uint16_t>(std::min(w, 65535)), static_cast<uint16_t>(std::min(h, 65535))});
    }
    return rects;
}

// Same conversion back into a QRegion, clamping included, so the stored cut and catcher regions
// are in the same native pixels as incoming X event coordinates.
QRegion nativeRegion(QWindow* window, const QRegion& region)
{
    QRegion native;
    for (const xcb_rectangle_t& r : nativeRects(window, region))
        native += QRect(r.x, r.y, r.width, r.height);
    return native;
}

// The pointer crossing into or out of a window, as the input extension
// (version 2) reports it to the toolkit: the layout of its enter and leave
// events as xcb hands them over, with xcb's full sequence number after the
// first 32 bytes.
struct XiCrossingEvent {
    uint8_t responseType;
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t eventType;
    uint16_t deviceId;
    uint32_t time;
    uint16_t sourceId;
    uint8_t mode;
    uint8_t detail;
    uint32_t root;
    uint32_t event;
    uint32_t child;
    uint32_t fullSequence;
    int32_t rootX; // 16.16 fixed point
    int32_t rootY;
};
// Event type codes of input extension version 2 for enter and leave, compared against eventType.
constexpr uint16_t xiEnter = 7;
constexpr uint16_t xiLeave = 8;

} // namespace

xcb_connection_t* X11WindowSystem::applicationConnection()
{
    // Only an application on the xcb platform plugin has a connection to hand out; any other
    // platform, or no application yet, yields null.
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

X11WindowSystem::X11WindowSystem(xcb_connection_t* connection) : connection_(connection)
{
    // The first screen's root is the default, kept when the Qt check below fails; a setup with no
    // screens leaves root_ at zero.
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (it.rem > 0)
        root_ = it.data->root;
    if (auto* app = qGuiApp; app && app->nativeInterface<QNativeInterface::QX11Application>()) {
        // Qt opened the default screen of $DISPLAY.
        const QByteArray display = qgetenv("DISPLAY");
        // DISPLAY reads host:display.screen, and a dot after the last colon marks the screen:
        // ":0.1" gives dot 2 > colon 0, so screen 1; ":0" has no dot and leaves screenNumber_ at
        // 0.
        const int dot = display.lastIndexOf('.');
        const int colon = display.lastIndexOf(':');
        if (dot > colon && dot >= 0)
            screenNumber_ = display.mid(dot + 1).toInt();
        // A screen number past the last screen runs the iterator out, and the check below then
        // keeps the first root.
        for (int i = 0; i < screenNumber_ && it.rem > 0; ++i)
            xcb_screen_next(&it);
        if (it.rem > 0)
            root_ = it.data->root;
    }
    // Without SHAPE, every shape-setting method returns early.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection_, &xcb_shape_id);
    hasShape_ = shape && shape->present;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // XFixes selection events need the version negotiated first; the event base is kept only
        // when the server answers, and otherwise xfixesEvent_ stays -1, which turns off the
        // selection watch in configure and nativeEventFilter.
        auto version = xcbReply(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr));
        if (version)
            xfixesEvent_ = xfixes->first_event;
    }
    // The input extension is looked up by name for its major opcode, which its generic events
    // carry in their extension byte; -1 makes the core crossings count instead.
    static const char xinput[] = "XInputExtension";
    if (auto r = xcbReply(xcb_query_extension_reply(connection_,
            xcb_query_extension(connection_, static_cast<uint16_t>(std::strlen(xinput)), xinput), nullptr));
        r && r->present)
        xinputOpcode_ = r->major_opcode;
    // Both queries need screenNumber_ and root_, so they run only after the screen is found.
    compositor_ = queryCompositor();
    blurBehind_ = queryBlurBehind();
    // From here on, every native event of the application passes through nativeEventFilter.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11WindowSystem::~X11WindowSystem()
{
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    // Without the application its connection is gone, and the catcher with it.
    if (catcher_ != 0 && QCoreApplication::instance()) {
        xcb_destroy_window(connection_, catcher_);
        xcb_flush(connection_);
    }
}

// Interns atoms through a per-instance cache, so each name costs at most one round trip; a failed
// request caches XCB_ATOM_NONE and that name is not asked again.
uint32_t X11WindowSystem::atom(const char* name)
{
    const QByteArray key(name);
    const auto it = atoms_.constFind(key);
    if (it != atoms_.constEnd())
        return *it;
    auto r = xcbReply(xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, false, key.size(), name), nullptr));
    const uint32_t value = r ? r->atom : static_cast<uint32_t>(XCB_ATOM_NONE);
    atoms_.insert(key, value);
    return value;
}

bool X11WindowSystem::queryCompositor()
{
    // A compositing manager owns the selection _NET_WM_CM_Sn for its screen n; any owner counts.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber_);
    const uint32_t selection = atom(name.constData());
    auto r = xcbReply(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    return r && r->owner != XCB_NONE;
}

bool X11WindowSystem::queryBlurBehind()
{
    // Blur-behind counts as offered when its atom is among the first 4096 atoms of _NET_SUPPORTED
    // on the root; a missing property or one not in 32-bit format counts as unsupported.
    const uint32_t blur = atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    auto r = xcbReply(xcb_get_property_reply(connection_,
        xcb_get_property(connection_, false, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!r || r->format != 32)
        return false;
    const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    // The value length is in bytes, four per atom.
    const int count = xcb_get_property_value_length(r.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == blur)
            return true;
    }
    return false;
}

void X11WindowSystem::configure(QWindow* window)
{
    // The hints are written straight onto the native window and one flush at the end sends them
    // all.
    const auto win = static_cast<xcb_window_t>(window->winId());
    // A dock: never in the task bar, pager or window switcher, kept with the panels above windows.
    const uint32_t type[] = {atom("_NET_WM_WINDOW_TYPE_DOCK")};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, type);
    // Four states, matching the count of 4 passed with them.
    const uint32_t states[] = {atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_STICKY"), atom("_NET_WM_STATE_SKIP_TASKBAR"),
        atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, states);
    // 0xFFFFFFFF in _NET_WM_DESKTOP puts the window on all desktops.
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Watching the compositor selection from this window makes XFixes report owner changes, which
    // nativeEventFilter turns into compositorChanged; the name is built as in queryCompositor.
    if (xfixesEvent_ >= 0) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber_);
        xcb_xfixes_select_selection_input(connection_, win, atom(name.constData()),
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    xcb_flush(connection_);
}

// SO_SET replaces the whole shape of the given kind with the converted rects; an empty region
// sends zero rects.
void X11WindowSystem::setShapeRegion(QWindow* window, int kind, const QRegion& region)
{
    if (!hasShape_)
        return;
    const auto win = static_cast<xcb_window_t>(window->winId());
    const auto rects = nativeRects(window, region);
    xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, static_cast<xcb_shape_kind_t>(kind), XCB_CLIP_ORDERING_UNSORTED, win,
        0, 0, static_cast<uint32_t>(rects.size()), rects.data());
    xcb_flush(connection_);
}

void X11WindowSystem::setInputRegion(QWindow* window, const QRegion& region)
{
    setShapeRegion(window, XCB_SHAPE_SK_INPUT, region);
}

void X11WindowSystem::setShape(QWindow* window, const QRegion& region)
{
    if (!hasShape_)
        return;
    // shape_ is updated before the empty case returns, so crossing always tests against the
    // current cut.
    shape_ = nativeRegion(window, region);
    if (region.isEmpty()) {
        // An empty region removes the bounding shape with a None mask, leaving the window
        // unshaped, rather than setting zero rects.
        xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, static_cast<xcb_window_t>(window->winId()), 0, 0,
            XCB_NONE);
        xcb_flush(connection_);
        return;
    }
    setShapeRegion(window, XCB_SHAPE_SK_BOUNDING, region);
}

void X11WindowSystem::setInputBesideShape(QWindow* window, const QRegion& region)
{
    if (!hasShape_)
        return;
    besideShape_ = nativeRegion(window, region);
    // With nothing beside the cut, the catcher is unmapped but kept, catchesPointer turns false,
    // and pointerInside_ is reset so the next enter counts as new.
    if (besideShape_.isEmpty()) {
        if (catcherMapped_) {
            xcb_unmap_window(connection_, catcher_);
            xcb_flush(connection_);
            catcherMapped_ = false;
        }
        pointerInside_ = false;
        return;
    }
    // The catcher is created once, for the window of the first call with a region; later calls
    // reuse it and keep window_ as it is.
    if (catcher_ == 0) {
        window_ = window;
        catcher_ = xcb_generate_id(connection_);
        // Unmanaged, so it stays where the window is and never takes the focus.
        const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW};
        // Values follow the bit order of the mask: override-redirect, then the event mask.
        // Input-only, it draws nothing and receives only the events in that mask.
        xcb_create_window(connection_, 0, catcher_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
            XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        // Moves of the window re-place the catcher so both keep the same origin.
        connect(window, &QWindow::xChanged, this, &X11WindowSystem::placeCatcher);
        connect(window, &QWindow::yChanged, this, &X11WindowSystem::placeCatcher);
        // When the window goes, the catcher is destroyed and zeroed, so the next call with a
        // region creates a new one for the new window.
        connect(window, &QObject::destroyed, this, [this] {
            window_ = nullptr;
            xcb_destroy_window(connection_, catcher_);
            xcb_flush(connection_);
            catcher_ = 0;
            catcherMapped_ = false;
        });
    }
    const auto rects = nativeRects(window, region);
    // Both the bounding and input shapes of the catcher are set to the region, so it exists and
    // takes the pointer only beside the cut, in coordinates that match the window's once placed.
    xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, catcher_, 0, 0,
        static_cast<uint32_t>(rects.size()), rects.data());
    xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, catcher_, 0, 0,
        static_cast<uint32_t>(rects.size()), rects.data());
    placeCatcher();
}

void X11WindowSystem::placeCatcher()
{
    // Does nothing unless a catcher, its window and a non-empty region all exist, so the move
    // signals are harmless otherwise.
    if (catcher_ == 0 || !window_ || besideShape_.isEmpty())
        return;
    const auto win = static_cast<xcb_window_t>(window_->winId());
    // Where the window manager's frame put the window: the catcher lies at the same spot, so their points match.
    if (auto r = xcbReply(xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, win, root_, 0, 0),
            nullptr)))
        origin_ = QPoint(r->dst_x, r->dst_y);
    // If the translation fails, the previous origin_ is reused. The size is in native pixels and
    // at least 1x1, since X rejects zero-sized windows.
    const QSize size = (QSizeF(window_->size()) * window_->devicePixelRatio()).toSize();
    // Values follow mask bit order: x, y, width, height, then stack mode; ABOVE raises the catcher
    // over its sibling top-level windows on every placement.
    const uint32_t values[] = {static_cast<uint32_t>(origin_.x()), static_cast<uint32_t>(origin_.y()),
        static_cast<uint32_t>(std::max(size.width(), 1)), static_cast<uint32_t>(std::max(size.height(), 1)), XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection_, catcher_,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
        values);
    // Mapped only on the first placement, tracked in catcherMapped_, so moves send no repeat map
    // requests.
    if (!catcherMapped_) {
        xcb_map_window(connection_, catcher_);
        catcherMapped_ = true;
    }
    xcb_flush(connection_);
}

void X11WindowSystem::setBlurRegion(QWindow* window, const QRegion& region)
{
    const auto win = static_cast<xcb_window_t>(window->winId());
    const uint32_t property = atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    // The property is deleted both for an empty region and when blur is not offered, so a window
    // keeps no region once the compositor drops blur.
    if (region.isEmpty() || !blurBehind_) {
        xcb_delete_property(connection_, win, property);
    } else {
        std::vector<uint32_t> values;
        // The property is a flat list of x, y, width, height cardinals per rect; negative origins
        // are clamped to 0, so x = -3, y = 2, 10x5 becomes 0, 2, 10, 5.
        for (const xcb_rectangle_t& r : nativeRects(window, region)) {
            values.push_back(static_cast<uint32_t>(std::max<int>(0, r.x)));
            values.push_back(static_cast<uint32_t>(std::max<int>(0, r.y)));
            values.push_back(r.width);
            values.push_back(r.height);
        }
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, win, property, XCB_ATOM_CARDINAL, 32,
            static_cast<uint32_t>(values.size()), values.data());
    }
    xcb_flush(connection_);
}

void X11WindowSystem::takeKeyboard(QWindow* window)
{
    const auto win = static_cast<xcb_window_t>(window->winId());
    // Nothing waits for the answer: a grab another client holds just leaves the keys where they are.
    const auto cookie = xcb_grab_keyboard(connection_, false, win, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Discarding the reply by its sequence lets xcb drop it when it arrives, so nothing blocks on
    // the grab.
    xcb_discard_reply(connection_, cookie.sequence);
    xcb_flush(connection_);
}

void X11WindowSystem::releaseKeyboard(QWindow*)
{
    // Releases any keyboard grab this client holds, so the window is not needed.
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

bool X11WindowSystem::crossing(bool enter, bool onCatcher, int rootX, int rootY)
{
    // Answers whether the crossing is one of the panel's own.
    if (enter) {
        // Returns true for a crossing to swallow. An enter while pointerInside_ is set is a move
        // between panel and catcher; only the first enter returns false and is passed on.
        const bool within = pointerInside_;
        pointerInside_ = true;
        return within;
    }
    // Leaving one of the two for the other is no leave at all.
    const QPoint at = QPoint(rootX, rootY) - origin_;
    // Root point minus origin_ gives window native pixels: leaving the catcher into shape_, or the
    // panel into besideShape_, stays inside. With origin_ (100, 50), a leave at root (130, 60)
    // tests (30, 10).
    pointerInside_ = (onCatcher ? shape_ : besideShape_).contains(at);
    return pointerInside_;
}

bool X11WindowSystem::filterCatcherEvent(void* message)
{
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // Precondition: window_ is non-null, which nativeEventFilter checks before calling.
    const auto panel = static_cast<xcb_window_t>(window_->winId());
    // The top bit marks events sent by SendEvent; masking it handles those the same way.
    switch (event->response_type & ~0x80) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY: {
        // The layouts of the three agree. The catcher lies where the window
        // does, so the event's points are the window's already.
        auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
        if (e->event != catcher_)
            return false;
        // Retargeting the event at the panel and clearing child lets the toolkit deliver it to the
        // panel window; returning false passes the modified event on.
        e->event = panel;
        e->child = XCB_NONE;
        return false;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_enter_notify_event_t*>(event);
        if (e->event != catcher_)
            return false;
        // The toolkit may read crossings from the input extension only: tell the window directly.
        const bool enter = (event->response_type & ~0x80) == XCB_ENTER_NOTIFY;
        // Crossings within the panel are swallowed outright.
        if (crossing(enter, true, e->root_x, e->root_y))
            return true;
        const qreal ratio = window_->devicePixelRatio();
        if (enter) {
            // event_x and event_y are catcher native pixels, equal to the window's; dividing by
            // the ratio gives points, so (30, 12) at ratio 1.5 is (20, 8).
            const QPointF local = QPointF(e->event_x, e->event_y) / ratio;
            QEnterEvent entered(local, local, window_->mapToGlobal(local));
            QCoreApplication::sendEvent(window_, &entered);
        } else {
            QEvent left(QEvent::Leave);
            QCoreApplication::sendEvent(window_, &left);
        }
        // Consumed either way, so the toolkit does not also handle the catcher's core crossing.
        return true;
    }
    default:
        return false;
    }
}

bool X11WindowSystem::filterPanelCrossing(void* message)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Handles crossings of the panel window itself, from the input extension when its opcode is
    // known and from the core protocol otherwise, swallowing those crossing calls internal.
    const auto panel = static_cast<xcb_window_t>(window_->winId());
    const int type = event->response_type & ~0x80;
    if (type == XCB_GE_GENERIC) {
        const auto* e = reinterpret_cast<const XiCrossingEvent*>(event);
        // Other extensions' generic events share this type code, hence the opcode check before the
        // event type.
        if (e->extension != xinputOpcode_ || (e->eventType != xiEnter && e->eventType != xiLeave) || e->event != panel)
            return false;
        // A device of its own (the one behind the pointer, such as the test
        // extension's) crosses too, when a drag lets go of the pointer; only
        // the pointer the toolkit follows counts, or its own entry would be
        // taken for a repeat and never reach the toolkit.
        const QPointingDevice* pointer = QPointingDevice::primaryPointingDevice();
        // A systemId below zero means the toolkit gives no device number, and then any device
        // counts.
        if (pointer && pointer->systemId() >= 0 && e->deviceId != pointer->systemId())
            return false;
        // Root coordinates are 16.16 fixed point; shifting by 16 keeps the integer part, so
        // 0x00820000 becomes 130.
        return crossing(e->eventType == xiEnter, false, e->rootX >> 16, e->rootY >> 16);
    }
    if (type == XCB_ENTER_NOTIFY || type == XCB_LEAVE_NOTIFY) {
        // Crossings come from the input extension where it is present; the core ones then go unread.
        const auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
        if (xinputOpcode_ >= 0 || e->event != panel)
            return false;
        return crossing(type == XCB_ENTER_NOTIFY, false, e->root_x, e->root_y);
    }
    return false;
}

bool X11WindowSystem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Only xcb events are handled; other event type strings pass straight through.
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The pointer filters run only while the catcher covers a region and its window is alive.
    if (catchesPointer() && window_) {
        if (filterCatcherEvent(message) || filterPanelCrossing(message))
            return true;
    }
    if (xfixesEvent_ < 0)
        return false;
    // XFixes numbers its events from its own first_event, so selection notify arrives as
    // xfixesEvent_ plus its offset.
    if ((event->response_type & ~0x80) != xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    // Any selection notify triggers a fresh owner check, but blur support is re-read and
    // compositorChanged emitted only when compositing flips.
    const bool now = queryCompositor();
    if (now != compositor_) {
        compositor_ = now;
        blurBehind_ = queryBlurBehind();
        Q_EMIT compositorChanged();
    }
    // Returning false lets Qt see the XFixes event as well.
    return false;
}

} // namespace platform
