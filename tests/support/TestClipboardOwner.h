#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <atomic>
#include <thread>

struct xcb_connection_t;

// An X client that takes the clipboard and offers the given formats, as a
// copying application would. One that does not answer stands for a hung
// application.
class TestClipboardOwner {
public:
    using Formats = QList<QPair<QByteArray, QByteArray>>; // target name, bytes
    enum class Answers { yes, never };

    TestClipboardOwner(const QByteArray& display, Formats formats, Answers answers = Answers::yes);
    ~TestClipboardOwner();
    TestClipboardOwner(const TestClipboardOwner&) = delete;
    TestClipboardOwner& operator=(const TestClipboardOwner&) = delete;

    bool owns() const { return owns_; }
    // The application quits: its connection closes and the clipboard empties.
    void quit();

private:
    void serve();
    unsigned atom(const QByteArray& name);

    xcb_connection_t* connection_ = nullptr;
    unsigned window_ = 0;
    Formats formats_;
    bool owns_ = false;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
