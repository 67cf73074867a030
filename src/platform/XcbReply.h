#pragma once

#include <cstdlib>
#include <memory>

namespace platform {

// An xcb reply, freed when it goes out of scope.
template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
XcbReply<T> xcbReply(T* reply)
{
    return XcbReply<T>(reply, &std::free);
}

} // namespace platform
