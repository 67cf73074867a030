#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>

namespace platform {
class ItemProvider;
}

namespace ui {

// A drop target for dragged files (items of type "public.file-url"): it
// reports while such a drag hovers it and hands a drop's items over at once,
// accepting the drop before any of them has loaded. Other drags pass by.
class FileDropArea : public View {
    Q_OBJECT
public:
    using Providers = QList<std::shared_ptr<platform::ItemProvider>>;

    explicit FileDropArea(QGraphicsItem* parent = nullptr);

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
};

} // namespace ui
