#pragma once

#include "panel/NotchShape.h"
#include "panel/NotchView.h"
#include "platform/UndoManager.h"
#include "ui/Animation.h"
#include "ui/ZStack.h"

#include <QPointer>

class MiniTimerRow;
class MirrorPane;
class BoxView;
class NotchSearchLayout;
class StatusDots;
class DictationOverlay;
class TopButtonBar;
class VisualEffectView;

// Everything inside the notch outline, collapsed or expanded, back to
// front: the blurred background, the compact layer (timer row, and the
// dictation overlay or the status dots) while the panel is not expanded, at
// most one tab chosen by the root view's flags in a fixed order, and the top
// button bar. Framed to the notch's width and centre height and clipped.
class PanelContent : public ui::ZStack {
    Q_OBJECT
public:
    enum class Tab { none, settings, controlCenter, calendar, clock, box, mirror, hudBar, player, home };

    PanelContent(NotchView& root, QGraphicsItem* parent = nullptr);
    ~PanelContent() override;

    // The tab the routing shows for the root view's state.
    static Tab route(const NotchView& root, bool panelExpanded, bool hudVisible);
    static QString tabName(Tab tab);

    // A new state: the routing, the compact layer and the button bar follow
    // with the animation of the change.
    void update(const NotchView::Derived& d, const ui::Animation& animation);
    // The outline now (every frame of a size animation).
    void setShape(const NotchShape& shape);
    const NotchShape& notchShape() const { return shape_; }

    Tab tab() const { return tab_; }
    ui::View* tabView() const { return tabView_; }
    TopButtonBar* buttonBar() const { return buttons_; }
    void setUndoManager(platform::UndoManager* undoManager) { undoManager_ = undoManager; }

private:
    ui::View* makeTab(Tab tab);
    // A tab framed to the panel and clipped to the outline.
    ui::View* framed(ui::View* content, bool clip);
    void setCompact(ui::View*& slot, ui::View* (PanelContent::*make)(), bool present, const ui::Animation& animation);
    ui::View* makeTimerRow();
    ui::View* makeOverlay();
    ui::View* makeDots();
    void refreshCompact();
    void refreshHome();

    NotchView& root_;
    NotchShape shape_{220, 38, 44, 15};
    VisualEffectView* background_;
    ui::ZStack* compact_;
    ui::ZStack* tabs_;
    TopButtonBar* buttons_;
    ui::View* timerRow_ = nullptr;
    ui::View* overlay_ = nullptr;
    ui::View* dots_ = nullptr;
    Tab tab_ = Tab::none;
    ui::View* tabView_ = nullptr;
    // The HUD of a settings test, shown while the settings tab waits unseen.
    ui::View* hudOverTab_ = nullptr;
    QPointer<NotchSearchLayout> home_;
    QPointer<MirrorPane> mirrorPane_;
    QPointer<BoxView> box_;
    QPointer<platform::UndoManager> undoManager_;
    bool expanded_ = false;
};
