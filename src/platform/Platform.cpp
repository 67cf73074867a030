#include "platform/Platform.h"

namespace platform {

namespace detail {
std::vector<Emptier>& emptiers()
{
    static std::vector<Emptier> list;
    return list;
}
} // namespace detail

void uninstallAll()
{
    const std::vector<detail::Emptier>& list = detail::emptiers();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)();
}

} // namespace platform
