#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <atomic>
#include <thread>

struct xcb_connection_t;

// An X client that takes the clipboard and offers the given formats, as a
// copying application would. One that does not answer stands for a hung
// application. Given a piece size, it sends larger formats in pieces (an
// INCR transfer), as a simple application does: one requestor at a time,
// the others waiting their turn until the transfer under way has ended.
class TestClipboardOwner {
public:
    using Formats = QList<QPair<QByteArray, QByteArray>>; // target name, bytes
    enum class Answers { yes, never };

    TestClipboardOwner(const QByteArray& display, Formats formats, Answers answers = Answers::yes);
    // Sends formats larger than pieceSize in pieces of that size, waiting
    // pieceDelayMs before each (a slow application); held, it sends none
    // until let go.
    TestClipboardOwner(const QByteArray& display, Formats formats, int pieceSize, int pieceDelayMs = 0,
        bool held = false);
    ~TestClipboardOwner();
    TestClipboardOwner(const TestClipboardOwner&) = delete;
    TestClipboardOwner& operator=(const TestClipboardOwner&) = delete;

    bool owns() const { return owns_; }
    // The application quits: its connection closes and the clipboard empties.
    void quit();

    // Lets a held owner send its pieces.
    void letGo();
    // Transfers in pieces begun, and those taken to their end (the requestor
    // took the last piece, and the empty one that ends it was sent).
    int transfersBegun() const { return begun_; }
    int transfersEnded() const { return ended_; }
    // Requests waiting for the transfer under way to end.
    int requestsWaiting() const { return waiting_; }

private:
    void start(Answers answers);
    void serve();
    unsigned atom(const QByteArray& name);

    xcb_connection_t* connection_ = nullptr;
    unsigned window_ = 0;
    Formats formats_;
    int pieceSize_ = 0;
    int pieceDelayMs_ = 0;
    bool owns_ = false;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> held_{false};
    std::atomic<int> begun_{0};
    std::atomic<int> ended_{0};
    std::atomic<int> waiting_{0};
    std::thread thread_;
};
