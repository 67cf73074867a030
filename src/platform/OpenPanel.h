#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// The desktop's dialog for choosing a folder (new folders may be made in
// it). It never blocks: the completion runs later, on the main thread, with
// the folder, or with nothing when the user cancels.
class OpenPanel {
public:
    virtual ~OpenPanel() = default;
    virtual void chooseFolder(std::function<void(std::optional<QString>)> completion) = 0;
};

} // namespace platform
