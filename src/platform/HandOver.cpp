#include "platform/HandOver.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_release(void* address);
extern "C" void __tsan_acquire(void* address);
#endif

namespace platform {

namespace {
// Keyed by the task's own address, which the receiver knows without reading
// anything the sender wrote; the last constructor is where it comes to rest.
#if defined(__SANITIZE_THREAD__)
void sent(HandOver* task)
{
    __tsan_release(task);
}
void received(HandOver* task)
{
    __tsan_acquire(task);
}
#else
void sent(HandOver*) {}
void received(HandOver*) {}
#endif
} // namespace

HandOver::HandOver(std::function<void()> task) : task_(std::move(task))
{
    sent(this);
}

HandOver::HandOver(HandOver&& other) noexcept : task_(std::move(other.task_))
{
    sent(this);
}

HandOver::HandOver(const HandOver& other) : task_(other.task_)
{
    sent(this);
}

HandOver::~HandOver()
{
    received(this);
}

void HandOver::operator()()
{
    received(this);
    if (task_)
        task_();
    // The toolkit may drop the task on the sender's thread once it has run here.
    sent(this);
}

void postTo(QObject* context, std::function<void()> task)
{
    QMetaObject::invokeMethod(context, HandOver(std::move(task)), Qt::QueuedConnection);
}

void runInPool(std::function<void()> task)
{
    QThreadPool::globalInstance()->start(HandOver(std::move(task)));
}

} // namespace platform
