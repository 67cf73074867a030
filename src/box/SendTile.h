#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>

class Sharer;
namespace platform {
class ItemProvider;
}
namespace ui {
class FileDropArea;
class Shape;
class TapArea;
} // namespace ui

// The left column of the box panel: the send symbol with its label. A click
// offers the box's files in the share picker, a double click opens the
// send-to-device window, and files dropped on the symbol are offered in the
// picker (a drag resting on it opens the window). It reports to the panel,
// which holds the state. It takes the main row's height and centres its
// column there; in a row too short for the column, the blank above the
// symbol gives way first, so the symbol and its label stay in sight.
class SendTile : public ui::View {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onTap;
        std::function<void()> onDoubleTap;
        std::function<void(bool)> onTargeted;
        std::function<void(const QList<std::shared_ptr<platform::ItemProvider>>&)> onDrop;
    };

    SendTile(Sharer* sharer, Actions actions, QGraphicsItem* parent = nullptr);

    // Green while a file drag hovers the symbol.
    void setDraggingOver(bool draggingOver);

    ui::TapArea* symbolArea() const { return tap_; }
    ui::FileDropArea* dropArea() const { return drop_; }

protected:
    void layoutContent(const QRectF& rect) override;

private:
    ui::View* column_ = nullptr;
    ui::Shape* background_ = nullptr;
    ui::TapArea* tap_ = nullptr;
    ui::FileDropArea* drop_ = nullptr;
};
