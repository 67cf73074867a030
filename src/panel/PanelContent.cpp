/*
 * Builds and swaps the notch panel's layers. update() takes the root view's derived state, fades
 * the compact views in and out while the panel is collapsed, routes to at most one tab, replaces
 * the tab view with a move-and-fade transition, and shows or hides the button bar. setShape()
 * follows the outline as it changes, resizing the frame and refreshing the background outline, the
 * tab clip shapes, the home layout and the timer row. Views on their way out are deleted when
 * their transition ends, except a settings tab under a HUD test, which is only hidden and later
 * inserted again. Clock and speech signals refresh the timer row between updates.
 */
#include "panel/PanelContent.h"

#include "box/BoxView.h"
#include "box/ClipboardSection.h"
#include "calendar/CalendarView.h"
#include "clock/ClockManager.h"
#include "clock/ClockView.h"
#include "clock/MiniTimerRow.h"
#include "controlcenter/ControlCenterView.h"
#include "dictation/SpeechManager.h"
#include "home/NotchSearchLayout.h"
#include "media/NowPlayingView.h"
#include "panel/DictationOverlay.h"
#include "panel/HUDBar.h"
#include "panel/MirrorPane.h"
#include "panel/NotchView.h"
#include "panel/StatusDots.h"
#include "panel/TopButtonBar.h"
#include "settings/SettingsManager.h"
#include "settingspanel/SettingsView.h"
#include "status/HardwareMonitor.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/ScrollGestureView.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/Transition.h"
#include "ui/VisualEffectView.h"

using ui::Animation;
using ui::Transition;

// The button bar's two closures forward to the root view's close and settings buttons.
PanelContent::PanelContent(NotchView& root, QGraphicsItem* parent)
    : ui::ZStack(Qt::AlignTop, parent), root_(root), background_(new VisualEffectView), compact_(new ui::ZStack(Qt::AlignTop)),
      tabs_(new ui::ZStack(Qt::AlignTop)),
      buttons_(new TopButtonBar([&root] { root.closeButton(); }, [&root] { root.settingsButton(); }))
{
    setObjectName(QStringLiteral("PanelContent"));
    setFrameAlignment(Qt::AlignTop | Qt::AlignHCenter);
    setClipped(true);

    // The blurred background, clipped to the outline, with a soft shadow.
    background_->setObjectName(QStringLiteral("PanelContent.background"));
    background_->setOpacity(0.95);
    // The outline closure reads shape_ each time it runs, so setShape only has to signal
    // outlineChanged.
    background_->setOutline([this](const QRectF& r) { return shape_.path(r); });
    background_->setShadow(ui::Shadow(QColor(0, 0, 0, 84), 10));
    setBackground(background_);

    compact_->setObjectName(QStringLiteral("PanelContent.compact"));
    compact_->setFlexible(true, true);
    tabs_->setObjectName(QStringLiteral("PanelContent.tabs"));
    tabs_->setFlexible(true, true);
    buttons_->setFlexible(true, true);
    // Subviews are added back to front: compact layer, then tabs, then the button bar on top.
    addSubview(compact_);
    addSubview(tabs_);
    addSubview(buttons_);

    setFrame(shape_.width, shape_.centerHeight);
    // Timer, stopwatch and speech changes refresh only the timer row, without a full update.
    connect(&root.clockManager(), &ClockManager::timersChanged, this, &PanelContent::refreshCompact);
    connect(&root.clockManager(), &ClockManager::stopwatchesChanged, this, &PanelContent::refreshCompact);
    connect(&root.speechManager(), &SpeechManager::changed, this, &PanelContent::refreshCompact);
}

PanelContent::~PanelContent() = default;

// Indexed by the enum's value, so the array must keep Tab's declaration order. For example,
// Tab::box is 5, which gives "box".
QString PanelContent::tabName(Tab tab)
{
    static const char* const names[] = {"none", "settings", "controlCenter", "calendar", "clock", "box", "mirror", "hudBar",
        "player", "home"};
    return QString::fromLatin1(names[static_cast<int>(tab)]);
}

// The order decides overlaps. The HUD of a settings test comes first, then settings, control
// center, calendar, clock, box and mirror. An ordinary HUD comes only after those, and the player
// and home tabs only while expanded. For example, with showBox and showMirror both set, the result
// is box, and an ordinary HUD during showSettings still yields settings.
PanelContent::Tab PanelContent::route(const NotchView& root, bool panelExpanded, bool hudVisible)
{
    // A settings test's HUD comes before every tab, the settings tab included.
    if (hudVisible && root.isTestingHUD() && root.isHUDKindEnabled())
        return Tab::hudBar;
    if (root.showSettings())
        return Tab::settings;
    if (root.showControlCenter())
        return Tab::controlCenter;
    if (root.showCalendar())
        return Tab::calendar;
    if (root.showClock())
        return Tab::clock;
    if (root.showBox())
        return Tab::box;
    if (root.showMirror())
        return Tab::mirror;
    if (hudVisible && root.isHUDKindEnabled())
        return Tab::hudBar;
    if (panelExpanded && root.showFullPlayer())
        return Tab::player;
    if (panelExpanded)
        return Tab::home;
    return Tab::none;
}

void PanelContent::setShape(const NotchShape& shape)
{
    // An unchanged shape returns early, so repeated frames at one size do no work.
    if (shape == shape_)
        return;
    ui::View::Batch batch;
    shape_ = shape;
    setFrame(shape.width, shape.centerHeight);
    background_->outlineChanged();
    // Each tab's clip closure reads shape_ too; this tells it to take the new outline.
    for (ui::View* tab : tabs_->subviews())
        tab->clipShapeChanged();
    refreshHome();
    // The row keeps its timer and stopwatch and only takes the new width.
    if (auto* row = dynamic_cast<MiniTimerRow*>(timerRow_))
        row->set(shape.width, row->timer(), row->stopwatch());
}

ui::View* PanelContent::framed(ui::View* content, bool clip)
{
    content->setFlexible(true, true);
    auto* holder = new ui::ZStack;
    holder->setFlexible(true, true);
    holder->addSubview(content);
    if (clip)
        holder->setClipShape([this](const QRectF& r) { return shape_.path(r); });
    return holder;
}

// Returns nullptr for none. Every other case sets view, which is then named, for example
// "PanelContent.tab.box".
ui::View* PanelContent::makeTab(Tab tab)
{
    NotchView& r = root_;
    ui::View* view = nullptr;
    switch (tab) {
    case Tab::none:
        return nullptr;
    case Tab::settings: {
        auto* settings = new SettingsView(r.showSettings.binding(), r.settingsManager(), r.hardwareMonitor(), nullptr,
            r.showSettings.binding(Animation::standard()), [&r] { r.testHUD(); });
        view = framed(settings, true);
        // Nearly invisible, but the whole tab takes the pointer and keeps the panel open.
        auto* backdrop = ui::Shape::rectangle();
        backdrop->setFill(ui::colors::withOpacity(Qt::black, 0.01));
        view->setBackground(backdrop);
        view->setOnHover([&r](bool entered) { r.settingsHover(entered); });
        break;
    }
    case Tab::controlCenter: {
        auto* controlCenter = new ControlCenterView(r.settingsManager(), [&r] { r.closeControlCenter(); });
        // The panel grows to show all of it; the same each time, so only the first opening changes it.
        if (r.controlCenterHeight() != controlCenter->fittingHeight())
            r.controlCenterHeight.set(controlCenter->fittingHeight());
        view = framed(controlCenter, true);
        break;
    }
    case Tab::calendar:
        view = framed(new CalendarView(r.calendarManager(), [&r] { r.closeCalendar(); }), true);
        break;
    case Tab::clock:
        view = framed(new ClockView(r.clockManager(), r.settingsManager(), [&r] { r.closeClock(); }), true);
        break;
    case Tab::box: {
        auto* box = new BoxView(r.boxManager(), r.settingsManager(), [&r] { r.closeBox(); }, undoManager_.data());
        // The panel grows and shrinks with the clipboard section, on its spring.
        r.boxClipboardExpanded.set(false);
        connect(box, &BoxView::clipboardExpandedChanged, this, [this, &r, box](bool expanded) {
            // A box panel on its way out no longer sizes the panel.
            if (r.showBox() && tabView_ && tabView_->isAncestorOf(box))
                r.boxClipboardExpanded.set(expanded, ClipboardSection::spring());
        });
        // box_, mirrorPane_ and home_ are QPointers, so each becomes null once its object is
        // destroyed.
        box_ = box;
        view = framed(box, true);
        break;
    }
    case Tab::mirror:
        mirrorPane_ = new MirrorPane(r);
        view = framed(mirrorPane_, true);
        break;
    case Tab::hudBar:
        // The HUD bar is the only tab framed without clipping to the outline.
        view = framed(new HUDBar(r.hardwareMonitor()), false);
        break;
    case Tab::player: {
        view = framed(new NowPlayingView(r.mediaManager(), r.hardwareMonitor()), true);
        auto* chevron = new ui::Symbol(QStringLiteral("chevron.up"), ui::Font::system(10, ui::Font::Weight::bold),
            ui::colors::withOpacity(Qt::white, 0.6));
        auto* close = new ui::Button(chevron, [&r] { r.collapsePlayer(); });
        close->setObjectName(QStringLiteral("PanelContent.collapsePlayer"));
        close->setPadding(10);
        view->addOverlay(close, Qt::AlignTop | Qt::AlignRight);
        break;
    }
    case Tab::home: {
        // Only the last callback, the right swipe, does anything; the others are empty.
        auto* gestures = new ScrollGestureView([](const platform::ScrollEvent&) {}, {}, [] {}, [&r] { r.onSwipeRight(); });
        // The home tab's launcher and player buttons switch tabs under the default animation.
        const Animation a = Animation::standard();
        auto* layout = new NotchSearchLayout(r.textInput.binding(), r.isFocused.binding(), r.showSettings.binding(a),
            r.showMirror.binding(a), r.showClock.binding(a), r.showBox.binding(a), r.manualExpanded.binding(a),
            r.showFullPlayer.binding(a), r.showControlCenter.binding(a), r.showCalendar.binding(a), r.showSearchBar.binding(),
            r.draggedItem.binding(), r.settingsManager(), r.mediaManager(), r.clockManager(), r.speechManager(),
            r.filteredResults(),
            [&r](const QString& text) { r.onSelectResult(text); }, [&r] { r.onMicTap(); }, shape_.width);
        home_ = layout;
        view = framed(gestures, true);
        gestures->addOverlay(layout, Qt::AlignCenter);
        break;
    }
    }
    view->setObjectName(QStringLiteral("PanelContent.tab.") + tabName(tab));
    return view;
}

void PanelContent::refreshHome()
{
    if (!home_)
        return;
    home_->update(root_.filteredResults(), shape_.width);
}

ui::View* PanelContent::makeTimerRow()
{
    auto* row = new MiniTimerRow(root_.clockManager(), shape_.width);
    row->setObjectName(QStringLiteral("PanelContent.timerRow"));
    return row;
}

// The dictation overlay is built from the speech and settings managers.
ui::View* PanelContent::makeOverlay()
{
    return new DictationOverlay(root_.speechManager(), root_.settingsManager());
}

ui::View* PanelContent::makeDots()
{
    // Resting 6 points above the notch's lower edge, centred.
    auto* holder = new ui::ZStack(Qt::AlignBottom);
    holder->setObjectName(QStringLiteral("PanelContent.dots"));
    holder->setFlexible(false, true);
    holder->setFrameAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    auto* dots = new StatusDots(root_.hardwareStatus());
    dots->setPadding(QMarginsF(0, 0, 0, 6));
    holder->addSubview(dots);
    return holder;
}

// When present is true and the slot is empty, this builds the view through the member pointer and
// fades it in. When present is false and the slot holds a view, it empties the slot first, so a
// fresh view can be built while the old one fades out and is deleted. In any other case it does
// nothing.
void PanelContent::setCompact(ui::View*& slot, ui::View* (PanelContent::*make)(), bool present, const Animation& animation)
{
    if (present && !slot) {
        slot = (this->*make)();
        compact_->addSubview(slot);
        Transition::insert(slot, Transition::opacity(), animation);
    } else if (!present && slot) {
        ui::View* leaving = slot;
        slot = nullptr;
        Transition::remove(leaving, Transition::opacity(), animation, [leaving] { delete leaving; });
    }
}

void PanelContent::refreshCompact()
{
    if (auto* row = dynamic_cast<MiniTimerRow*>(timerRow_)) {
        const ClockManager& clock = root_.clockManager();
        const auto timer = clock.activeTimer();
        // An active timer takes precedence; the stopwatch is passed only when no timer runs.
        row->set(shape_.width, timer, timer ? std::nullopt : clock.activeStopwatch());
    }
}

void PanelContent::update(const NotchView::Derived& d, const Animation& animation)
{
    const bool panelExpanded = d.panelExpanded;
    ui::View::Batch batch;
    expanded_ = panelExpanded;
    const ClockManager& clock = root_.clockManager();
    const bool recording = root_.speechManager().isRecording();
    const bool compact = !panelExpanded;
    // While collapsed, the timer row shows for an active timer or stopwatch, and exactly one of
    // the overlay or the dots shows, chosen by whether speech is recording.
    setCompact(timerRow_, &PanelContent::makeTimerRow, compact && (clock.activeTimer() || clock.activeStopwatch()), animation);
    refreshCompact();
    setCompact(overlay_, &PanelContent::makeOverlay, compact && recording, animation);
    setCompact(dots_, &PanelContent::makeDots, compact && !recording, animation);
    // Raises the overlay above the row and dots in the compact stack.
    if (overlay_)
        overlay_->setZValue(1);

    const Tab next = route(root_, panelExpanded, d.hudVisible);
    // A settings test's HUD comes over the settings tab, which waits unseen at
    // its own size: it comes back on the page and at the place it was.
    const bool hudOverSettings = next == Tab::hudBar && tab_ == Tab::settings && tabView_ && root_.isTestingHUD();
    // Entering the HUD test: tab_ and tabView_ stay on settings, whose view is hidden but kept,
    // while the HUD view slides in over it.
    if (hudOverSettings && !hudOverTab_) {
        hudOverTab_ = makeTab(Tab::hudBar);
        tabs_->addSubview(hudOverTab_);
        Transition::insert(hudOverTab_, Transition::moveTopWithOpacity(), animation);
        ui::View* waiting = tabView_;
        Transition::remove(waiting, Transition::moveTopWithOpacity(), animation, [waiting] { waiting->hide(); });
    } else if (!hudOverSettings && hudOverTab_) {
        ui::View* leaving = hudOverTab_;
        hudOverTab_ = nullptr;
        Transition::remove(leaving, Transition::moveTopWithOpacity(), animation, [leaving] { delete leaving; });
        Transition::insert(tabView_, Transition::moveTopWithOpacity(), animation);
    }
    // While the HUD covers settings, the routing does not replace the tab.
    if (!hudOverSettings && next != tab_) {
        if (tabView_) {
            ui::View* leaving = tabView_;
            // The pane leaves the screen now, not when its fade has ended.
            if (mirrorPane_)
                mirrorPane_->disappear();
            // So does the search field, and its microphone's light with it:
            // listening ends, and what was said still comes into the field.
            if (tab_ == Tab::home)
                root_.speechManager().finishFieldDictation();
            Transition::remove(leaving, Transition::moveTopWithOpacity(), animation, [leaving] { delete leaving; });
        }
        tab_ = next;
        // Routing to none leaves tabView_ null, so nothing is inserted.
        tabView_ = makeTab(next);
        if (tabView_) {
            tabs_->addSubview(tabView_);
            Transition::insert(tabView_, Transition::moveTopWithOpacity(), animation);
        }
    }
    // The box panel lays its list out for where the panel is going.
    if (tab_ == Tab::box && box_)
        box_->setListHeight(d.boxListHeight);
    refreshHome();
    buttons_->setShown(root_.isTopButtonBarVisible(), animation);
}
