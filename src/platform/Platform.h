#pragma once

#include <QtGlobal>

#include <memory>
#include <typeinfo>
#include <vector>

// The one registry of platform layers. main() fills it with the Linux
// implementations, the test main with fakes; services look their layers up
// here so their constructors can stay without arguments.
namespace platform {

namespace detail {
template <class T>
std::shared_ptr<T>& slot()
{
    static std::shared_ptr<T> instance;
    return instance;
}
// Empties one kind of slot; listed in the order the kinds were first installed.
using Emptier = void (*)();
std::vector<Emptier>& emptiers();
} // namespace detail

template <class T>
void install(std::shared_ptr<T> implementation)
{
    [[maybe_unused]] static const bool listed = (detail::emptiers().push_back([] { detail::slot<T>().reset(); }), true);
    detail::slot<T>() = std::move(implementation);
}

// Lets every layer go, the last installed first, so that a layer goes before
// those it was built on. Call it while the application object exists: a layer
// with a thread of its own hands that thread its last task through the
// toolkit's queues, which deliver nothing once the application object is gone.
void uninstallAll();

template <class T>
bool has()
{
    return detail::slot<T>() != nullptr;
}

// Keeps the layer alive for as long as the caller holds it, even when a test
// installs a fresh one meanwhile.
template <class T>
std::shared_ptr<T> shared()
{
    auto& instance = detail::slot<T>();
    if (!instance)
        qFatal("platform: no implementation installed for %s", typeid(T).name());
    return instance;
}

template <class T>
T& get()
{
    return *shared<T>();
}

} // namespace platform
