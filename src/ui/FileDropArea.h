#pragma once

#include "ui/ZStack.h"

#include <functional>
#include <memory>

namespace platform {
class ItemProvider;
}

namespace ui {

// A drop target for dragged local files (items of type "public.file-url"),
// its layers stacked like a ZStack's: it reports while such a drag hovers it
// and hands a drop's items over at once, accepting the drop before any of
// them has loaded. A drop is always a copy: the source is answered Copy
// whatever it proposes, and a drag that does not allow copying passes by, as
// do other drags. A drag is judged once, as it enters (reading a drag's URLs
// asks its source); a drop whose files can no longer be read is refused.
class FileDropArea : public ZStack {
    Q_OBJECT
public:
    using Providers = QList<std::shared_ptr<platform::ItemProvider>>;

    explicit FileDropArea(Qt::Alignment alignment = Qt::AlignCenter, QGraphicsItem* parent = nullptr);

    void setOnTargeted(std::function<void(bool)> onTargeted) { onTargeted_ = std::move(onTargeted); }
    void setOnDrop(std::function<void(const Providers&)> onDrop) { onDrop_ = std::move(onDrop); }
    bool isTargeted() const { return targeted_; }

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void setTargeted(bool targeted);

    std::function<void(bool)> onTargeted_;
    std::function<void(const Providers&)> onDrop_;
    bool targeted_ = false;
    bool accepted_ = false;
};

} // namespace ui
