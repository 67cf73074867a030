/*
 * The clock tab: a bar of tabs for the enabled modes in the user's order, above a content area
 * that shows the current mode's view. Settings changes derive the tab list again and rebuild the
 * buttons only when it differs. Mode changes, made by clicking or hovering over a tab, recolour
 * the tabs and swap the content only when the shown mode changes. A switched-off current mode
 * shows a placeholder, and a backward swipe anywhere calls the dismiss callback.
 */
#include "clock/ClockView.h"

#include "clock/ClockManager.h"
#include "clock/ClockModeView.h"
#include "clock/StopwatchModeView.h"
#include "clock/TimerModeView.h"
#include "platform/Log.h"
#include "settings/SettingsManager.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/OutlineDip.h"
#include "ui/ScrollGestureView.h"
#include "ui/Shape.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QSet>

namespace {

QString iconFor(ClockMode mode)
{
    switch (mode) {
    case ClockMode::clock:
        return QStringLiteral("clock.fill");
    case ClockMode::timer:
        return QStringLiteral("timer");
    case ClockMode::stopwatch:
        return QStringLiteral("stopwatch.fill");
    }
    return {};
}

// The placeholder while the current mode is switched off: a line in the middle of the content area.
ui::View* makePlaceholder()
{
    auto* column = new ui::VStack(ui::Stack::defaultSpacing);
    column->setObjectName(QStringLiteral("ClockView.placeholder"));
    column->addSpacer();
    column->addSubview(new ui::Text(QStringLiteral("Select a Mode"), ui::Font{}, ui::colors::withOpacity(Qt::white, 0.5)));
    column->addSpacer();
    return column;
}

// A mode tab: it asks for no width of its own, so the shown tabs share the
// bar equally whatever their captions.
class TabButton : public ui::Button {
public:
    using ui::Button::Button;

protected:
    // A width of 0 lets the flexible layout split the bar evenly, while the button's own height is
    // kept.
    QSizeF contentSize() const override { return {0, ui::Button::contentSize().height()}; }
};

} // namespace

ClockView::ClockView(ClockManager& clockManager, SettingsManager& settingsManager, std::function<void()> onDismiss, QGraphicsItem* parent)
    : ui::View(parent), clockManager_(clockManager), settingsManager_(settingsManager), onDismiss_(std::move(onDismiss)),
      tabBar_(new ui::HStack(0)), content_(new ui::View)
{
    setObjectName(QStringLiteral("ClockView"));
    ui::View::Batch batch;
    setFlexible(true, true);

    // Scrolling is caught everywhere on the tab; only a backward swipe does anything.
    auto* gestures = new ScrollGestureView([](const platform::ScrollEvent&) {}, [this] {
        // An empty callback does nothing; the call runs on a copy.
        if (const auto dismiss = onDismiss_)
            dismiss();
    });
    gestures->setObjectName(QStringLiteral("ClockView.gestures"));
    addSubview(gestures);

    auto* column = new ui::VStack(0);
    column->setObjectName(QStringLiteral("ClockView.column"));
    tabBar_->setObjectName(QStringLiteral("ClockView.tabBar"));
    // Below the resting notch's 38 points, and high enough that a whole timer
    // card fits above the panel's slanted lower edges.
    tabBar_->setPadding(QMarginsF(0, 40, 0, 0));
    tabBar_->setFlexible(true, false);
    column->addSubview(tabBar_);

    auto* divider = ui::Shape::rectangle();
    divider->setObjectName(QStringLiteral("ClockView.divider"));
    divider->setFrame(std::nullopt, 1);
    divider->setFill(ui::colors::withOpacity(Qt::white, 0.1));
    auto* dividerBackground = ui::Shape::rectangle();
    dividerBackground->setFill(ui::colors::withOpacity(Qt::white, 0.1));
    divider->setBackground(dividerBackground);
    column->addSubview(divider);

    content_->setObjectName(QStringLiteral("ClockView.content"));
    content_->setFlexible(false, true);
    column->addSubview(content_);
    // The room below the tab bar is the lists', down to where the panel's
    // sides end, so a card shows whole with its buttons and nothing scrolls
    // out beside the panel's point.
    auto* bottom = new ui::View;
    bottom->setObjectName(QStringLiteral("ClockView.bottomSpace"));
    bottom->setFrame(std::nullopt, ui::outlineDip);
    column->addSubview(bottom);
    addSubview(column);

    connect(&settingsManager_, &SettingsManager::changed, this, &ClockView::settingsChanged);
    connect(&clockManager_, &ClockManager::modeChanged, this, &ClockView::refresh);
    // Builds the tabs and the first content view from the settings as they stand now.
    settingsChanged();
}

// Names are kept in order, skipping those switched off, unknown ones and repeats, and a name
// missing from the map counts as enabled. For example, order ["Timer", "Clock", "Timer", "Lap"]
// with Clock off gives only the timer mode. A mode absent from the order gets no tab.
QList<ClockMode> ClockView::tabModes(const QStringList& order, const QMap<QString, bool>& enabled)
{
    QList<ClockMode> modes;
    for (const QString& name : order) {
        if (!enabled.value(name, true))
            continue;
        const std::optional<ClockMode> mode = clockmode::fromRawValue(name);
        if (mode && !modes.contains(*mode))
            modes.append(*mode);
    }
    return modes;
}

bool ClockView::isEnabled(ClockMode mode, const QMap<QString, bool>& enabled)
{
    // A mode missing from the map counts as enabled.
    return enabled.value(rawValue(mode), true);
}

void ClockView::settingsChanged()
{
    const QStringList order = settingsManager_.clockModeOrder();
    // Warnings are logged only when the order changes, so repeated settings signals do not log
    // them again.
    if (order != loggedOrder_) {
        loggedOrder_ = order;
        QSet<QString> seen;
        for (const QString& name : order) {
            if (!clockmode::fromRawValue(name))
                platform::log(QStringLiteral("ClockView: Ignoring unknown clock mode in the mode order: ") + name);
            else if (seen.contains(name))
                platform::log(QStringLiteral("ClockView: Ignoring repeated clock mode in the mode order: ") + name);
            seen.insert(name);
        }
    }
    const QList<ClockMode> tabs = tabModes(order, settingsManager_.enabledClockModes());
    // While built_ is false the tabs are built whatever the comparison gives, for instance when
    // both lists are empty.
    if (tabs != tabs_ || !built_) {
        tabs_ = tabs;
        rebuildTabs();
    }
    // This always runs, because the enabled modes or the sun setting may have changed without the
    // tab list changing.
    refresh();
}

void ClockView::rebuildTabs()
{
    ui::View::Batch batch;
    built_ = true;
    // The old buttons leave the bar before the new ones are added in tabs_ order.
    for (const Tab& tab : tabViews_)
        tabBar_->removeSubview(tab.button);
    tabViews_.clear();
    for (const ClockMode mode : tabs_) {
        auto* label = new ui::VStack(4);
        auto* symbol = new ui::Symbol(iconFor(mode), ui::Font::system(16));
        auto* caption = new ui::Text(rawValue(mode), ui::Font::system(10, ui::Font::Weight::medium));
        label->addSubview(symbol);
        label->addSubview(caption);
        label->setFlexible(true, false);
        // A click only sets the mode; recolouring and content follow through modeChanged.
        auto* button = new TabButton(label, [this, mode] { clockManager_.setMode(mode); });
        button->setObjectName(QStringLiteral("ClockView.tab.") + rawValue(mode));
        button->setFlexible(true, false);
        button->setPadding(QMarginsF(0, 10, 0, 10));
        button->setFrame(std::nullopt, 50);
        auto* background = ui::Shape::rectangle();
        button->setBackground(background);
        // Passing over a tab picks it, without a click.
        button->setOnHover([this, mode](bool entered) {
            if (entered)
                clockManager_.setMode(mode);
        });
        tabBar_->addSubview(button);
        // The Tab keeps the parts that refresh recolours.
        tabViews_.append({mode, button, background, symbol, caption});
    }
}

void ClockView::refresh()
{
    ui::View::Batch batch;
    const ClockMode mode = clockManager_.mode();
    for (const Tab& tab : tabViews_) {
        // The selected tab is white on a faint fill, and the others are half-white on a
        // transparent fill.
        const bool selected = tab.mode == mode;
        const QColor color = selected ? QColor(Qt::white) : ui::colors::withOpacity(Qt::white, 0.5);
        tab.symbol->setColor(color);
        tab.caption->setColor(color);
        tab.background->setFill(selected ? ui::colors::withOpacity(Qt::white, 0.1) : QColor(Qt::transparent));
    }
    showContent();
}

void ClockView::showContent()
{
    const ClockMode mode = clockManager_.mode();
    // A switched-off current mode maps to none and shows the placeholder, while the engine's mode
    // itself stays unchanged.
    const std::optional<ClockMode> shown = isEnabled(mode, settingsManager_.enabledClockModes()) ? std::optional(mode) : std::nullopt;
    const bool sunInfo = settingsManager_.showSunriseSunset();
    // When the shown mode is the same, the view is kept and only the sun setting is passed on; the
    // cast is null for the timer and stopwatch views.
    if (shownView_ && shown == shown_) {
        if (auto* face = dynamic_cast<ClockModeView*>(shownView_))
            face->setShowSunInfo(sunInfo);
        return;
    }
    shown_ = shown;
    // The old view leaves the content area before its replacement is added.
    if (shownView_)
        content_->removeSubview(shownView_);
    if (!shown)
        shownView_ = makePlaceholder();
    else if (*shown == ClockMode::clock)
        shownView_ = new ClockModeView(clockManager_, sunInfo);
    else if (*shown == ClockMode::timer)
        shownView_ = new TimerModeView(clockManager_);
    else
        shownView_ = new StopwatchModeView(clockManager_);
    content_->addSubview(shownView_);
}
