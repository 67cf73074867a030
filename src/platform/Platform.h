#pragma once

#include <QtGlobal>

#include <memory>
#include <typeinfo>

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
} // namespace detail

template <class T>
void install(std::shared_ptr<T> implementation)
{
    detail::slot<T>() = std::move(implementation);
}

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
