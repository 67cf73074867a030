#include "TestClipboardOwner.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace {
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
} // namespace

TestClipboardOwner::TestClipboardOwner(const QByteArray& display, Formats formats, Answers answers)
    : formats_(std::move(formats))
{
    connection_ = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection_))
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    xcb_set_selection_owner(connection_, window_, clipboard, XCB_CURRENT_TIME);
    std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard), nullptr));
    owns_ = owner && owner->owner == window_;
    if (answers == Answers::yes) {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { serve(); });
    }
}

TestClipboardOwner::~TestClipboardOwner()
{
    quit();
}

void TestClipboardOwner::quit()
{
    stopping_ = true;
    if (wake_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    if (wake_ >= 0)
        ::close(wake_);
    wake_ = -1;
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
}

unsigned TestClipboardOwner::atom(const QByteArray& name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(connection_,
        xcb_intern_atom(connection_, false, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

void TestClipboardOwner::serve()
{
    const xcb_atom_t targets = atom("TARGETS");
    std::vector<xcb_atom_t> offered{targets};
    for (const auto& format : formats_)
        offered.push_back(atom(format.first));
    while (!stopping_) {
        std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(xcb_poll_for_event(connection_));
        if (!event) {
            if (xcb_connection_has_error(connection_))
                return;
            pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_, POLLIN, 0}};
            ::poll(fds, 2, -1);
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            continue;
        const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event.get());
        xcb_selection_notify_event_t answer{};
        answer.response_type = XCB_SELECTION_NOTIFY;
        answer.time = request->time;
        answer.requestor = request->requestor;
        answer.selection = request->selection;
        answer.target = request->target;
        answer.property = XCB_NONE;
        if (request->target == targets) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                XCB_ATOM_ATOM, 32, static_cast<uint32_t>(offered.size()), offered.data());
            answer.property = request->property;
        }
        for (qsizetype i = 0; i < formats_.size(); ++i) {
            if (request->target != offered[static_cast<size_t>(i) + 1])
                continue;
            const QByteArray& bytes = formats_[i].second;
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                request->target, 8, static_cast<uint32_t>(bytes.size()), bytes.constData());
            answer.property = request->property;
        }
        xcb_send_event(connection_, false, request->requestor, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char*>(&answer));
        xcb_flush(connection_);
    }
}
