#pragma once

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

class Scheduler;

// Hands pictures from the capture's threads to the main thread. The image is
// shared, never copied; pictures that arrive while one is still on its way
// replace it, so a busy main thread only ever sees the newest and the queue
// never grows.
class FrameRelay {
public:
    using Handler = std::function<void(const QImage&)>;

    explicit FrameRelay(std::shared_ptr<Scheduler> scheduler);
    ~FrameRelay();

    // Any thread.
    void post(const QImage& frame);

    // Main thread.
    int add(Handler handler);
    void remove(int id);
    QImage current() const { return current_; }
    int handlerCount() const { return static_cast<int>(handlers_.size()); }

private:
    struct Mailbox {
        std::mutex mutex;
        QImage frame;
        bool pending = false;
    };
    void deliver();

    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QImage current_;
    std::map<int, Handler> handlers_;
    int nextId_ = 1;
};

} // namespace platform
