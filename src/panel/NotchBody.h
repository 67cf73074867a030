#pragma once

#include "panel/NotchShape.h"
#include "panel/NotchView.h"
#include "ui/AnimatedValue.h"
#include "ui/FileDropArea.h"
#include "ui/View.h"

#include <QPainterPath>
#include <QRegion>

class NotchRow;
namespace ui {
class Shape;
class ZStack;
}

// The root view's body: the notch row scaled by the notch bounce and the
// window scale about the top centre, in a frame that takes the pointer over
// its whole rectangle, with the top strip laid over its top centre; the
// frame hangs from the top centre of the window. It follows the root view's
// state on the next turn after a change, moving every size with the
// animation that change asks for.
class NotchBody : public ui::View {
    Q_OBJECT
public:
    explicit NotchBody(NotchView& root);
    ~NotchBody() override;

    // Derives the state now and moves towards it (a change schedules this by itself).
    void refresh();

    // In the root view's points: where the pointer counts as over the panel,
    // and the outline drawn now.
    QRegion hitArea() const;
    QPainterPath outline() const;

    NotchRow* row() const { return row_; }
    ui::ZStack* frameView() const { return frame_; }
    ui::Shape* topStrip() const { return topStrip_; }
    const NotchView::Derived& derived() const { return derived_; }

    static constexpr qreal topStripWidth = 200;
    static constexpr qreal topStripHeight = 5;

Q_SIGNALS:
    // The hit area or the outline moved.
    void panelAreaChanged();

protected:
    void layoutContent(const QRectF& rect) override;

private:
    void scheduleRefresh(const ui::Animation& animation);
    void scheduleApply();
    void apply();

    NotchView& root_;
    ui::FileDropArea* frame_;
    ui::View* scaled_;
    NotchRow* row_;
    ui::Shape* topStrip_;
    NotchView::Derived derived_;
    bool refreshQueued_ = false;
    bool applyQueued_ = false;
    std::optional<ui::Animation> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    ui::AnimatedValue width_;
    ui::AnimatedValue edgeHeight_;
    ui::AnimatedValue centerHeight_;
    ui::AnimatedValue cornerRadius_;
    ui::AnimatedValue margin_;
    ui::AnimatedValue ears_;
    ui::AnimatedValue scale_;
    ui::AnimatedValue notchScale_;
    ui::AnimatedValue rippleScale_;
    ui::AnimatedValue rippleOpacity_;
    // What the last apply drew the panel's area from.
    struct Applied {
        NotchShape shape{0, 0, 0, 0};
        double margin = -1;
        double ears = -1;
        double scale = -1;
        double notchScale = -1;
        friend bool operator==(const Applied&, const Applied&) = default;
    };
    Applied applied_;
};
