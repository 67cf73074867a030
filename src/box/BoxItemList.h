#pragma once

#include "ui/AnimatedValue.h"
#include "ui/ZStack.h"

#include <functional>
#include <memory>

class BoxRows;
namespace platform {
class ItemProvider;
}
namespace ui {
class FileDropArea;
class ScrollView;
class Shape;
} // namespace ui

// The right-hand area of the box panel: the scrolling rows (or the empty
// state), a horizontal drag that closes the panel, and two drop targets for
// files: the list itself and a narrow zone along its trailing edge that
// widens while a file drag hovers it.
class BoxItemList : public ui::ZStack {
    Q_OBJECT
public:
    using Providers = QList<std::shared_ptr<platform::ItemProvider>>;
    struct Actions {
        std::function<void(const Providers&)> onDrop;
        std::function<void(bool)> onSkinnyTargeted;
        std::function<void(const Providers&)> onSkinnyDrop;
        std::function<void()> onDismiss;
    };

    static constexpr qreal skinnyWidth = 15;
    static constexpr qreal skinnyTargetedWidth = 100;

    BoxItemList(BoxRows* rows, Actions actions, QGraphicsItem* parent = nullptr);

    void setSkinnyTargeted(bool targeted);
    // A drag that ends this far sideways closes the panel: more than 50 points either way.
    static bool dismisses(qreal translationX);

    BoxRows* rows() const { return rows_; }
    ui::ScrollView* scrollView() const { return scroll_; }
    ui::FileDropArea* listDropArea() const { return listArea_; }
    ui::FileDropArea* skinnyZone() const { return zone_; }

private:
    BoxRows* rows_;
    ui::ScrollView* scroll_ = nullptr;
    ui::FileDropArea* listArea_ = nullptr;
    ui::FileDropArea* zone_ = nullptr;
    ui::Shape* zoneFill_ = nullptr;
    ui::View* zoneLabel_ = nullptr;
    ui::AnimatedValue zoneWidth_;
};
