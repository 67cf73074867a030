#pragma once

#include "platform/OpenPanel.h"

namespace platform {

// A folder chooser through QFileDialog, shown without a modal loop.
class QtOpenPanel : public OpenPanel {
public:
    void chooseFolder(std::function<void(std::optional<QString>)> completion) override;
};

} // namespace platform
