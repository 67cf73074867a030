#include "TestClipboardOwner.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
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
    start(answers);
}

TestClipboardOwner::TestClipboardOwner(
    const QByteArray& display, Formats formats, int pieceSize, int pieceDelayMs, bool held)
    : formats_(std::move(formats)), pieceSize_(pieceSize), pieceDelayMs_(pieceDelayMs), held_(held)
{
    connection_ = xcb_connect(display.constData(), nullptr);
    start(Answers::yes);
}

void TestClipboardOwner::start(Answers answers)
{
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

void TestClipboardOwner::letGo()
{
    held_ = false;
    if (wake_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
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
    const xcb_atom_t incr = atom("INCR");
    std::vector<xcb_atom_t> offered{targets};
    for (const auto& format : formats_)
        offered.push_back(atom(format.first));

    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t target;
        QByteArray bytes;
        qsizetype sent = 0;
        // The requestor took the last piece: the next one may go.
        bool due = false;
    };
    std::optional<Transfer> transfer;
    std::deque<xcb_selection_request_event_t> waiting;

    const auto answer = [&](const xcb_selection_request_event_t& request) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = XCB_NONE;
        if (request.target == targets) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                XCB_ATOM_ATOM, 32, static_cast<uint32_t>(offered.size()), offered.data());
            notify.property = request.property;
        }
        for (qsizetype i = 0; i < formats_.size(); ++i) {
            if (request.target != offered[static_cast<size_t>(i) + 1])
                continue;
            const QByteArray& bytes = formats_[i].second;
            if (pieceSize_ > 0 && bytes.size() > pieceSize_) {
                // Announced with its size; the pieces follow as the requestor takes each.
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &events);
                const auto size = static_cast<uint32_t>(bytes.size());
                xcb_change_property(
                    connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, incr, 32, 1, &size);
                transfer = Transfer{request.requestor, request.property, request.target, bytes};
                ++begun_;
            } else {
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                    request.target, 8, static_cast<uint32_t>(bytes.size()), bytes.constData());
            }
            notify.property = request.property;
        }
        xcb_send_event(
            connection_, false, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
    };
    const auto sendPiece = [&] {
        Transfer& t = *transfer;
        t.due = false;
        // A slow application, not a wait for anything.
        if (pieceDelayMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pieceDelayMs_));
        const auto length = static_cast<uint32_t>(std::min<qsizetype>(pieceSize_, t.bytes.size() - t.sent));
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.target, 8, length,
            t.bytes.constData() + t.sent);
        t.sent += length;
        // The empty piece ends the transfer; the requestor's window is no concern of ours any more.
        if (length == 0) {
            const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(connection_, t.requestor, XCB_CW_EVENT_MASK, &none);
            transfer.reset();
            ++ended_;
        }
        xcb_flush(connection_);
    };

    while (!stopping_) {
        if (transfer && transfer->due && !held_)
            sendPiece();
        while (!transfer && !waiting.empty()) {
            const xcb_selection_request_event_t next = waiting.front();
            waiting.pop_front();
            --waiting_;
            answer(next);
        }
        std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(xcb_poll_for_event(connection_));
        if (!event) {
            if (xcb_connection_has_error(connection_))
                return;
            pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_, POLLIN, 0}};
            ::poll(fds, 2, -1);
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t taken = ::read(wake_, &count, sizeof count);
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            if (transfer && change->window == transfer->requestor && change->atom == transfer->property
                && change->state == XCB_PROPERTY_DELETE)
                transfer->due = true;
            continue;
        }
        if (type != XCB_SELECTION_REQUEST)
            continue;
        const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event.get());
        if (transfer) {
            waiting.push_back(*request);
            ++waiting_;
            continue;
        }
        answer(*request);
    }
}
