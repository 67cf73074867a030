/*
 * Builds the settings tab from top to bottom: a header with the title and a Done button, a
 * horizontally scrolling bar of one TabButton per name in tabs(), a divider, and a vertical scroll
 * view. That scroll view's column holds the current page above the info footer. selectTab records
 * the chosen name and calls showPage. showPage updates every button's selection, swaps in a fresh
 * page from makePage at the top of the column, and scrolls back to the top. Closing only writes
 * the bindings passed in. tabButtons_ is kept index-parallel to tabs(), and tabButton and showPage
 * rely on that.
 */
#include "settingspanel/SettingsView.h"

#include "settingspanel/BoxSettingsView.h"
#include "settingspanel/ClockSettingsView.h"
#include "settingspanel/HomeSettingsView.h"
#include "settingspanel/HUDSettingsView.h"
#include "settingspanel/InfoFooterView.h"
#include "settingspanel/MediaSettingsView.h"
#include "settingspanel/MirrorSettingsView.h"
#include "settingspanel/SearchSettingsView.h"
#include "ui/AnimatedValue.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Popup.h"
#include "ui/ScrollView.h"
#include "ui/Shape.h"
#include "ui/SwipeGestureModifier.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/Transition.h"

using ui::Animation;

namespace {

// One button of the tab bar: the tab's symbol, and its name beside it while
// it is the chosen tab, on a faint capsule.
class TabButton : public ui::Button {
public:
    // The capsule starts invisible, and capsuleOpacity_'s listener writes each animated value
    // straight onto it. The name text exists only while the button is selected. The label row is
    // installed through setLabel after the base button is built with none.
    TabButton(const QString& tab, std::function<void()> action)
        : ui::Button(nullptr, std::move(action)), tab_(tab), row_(new ui::HStack(6, Qt::AlignVCenter)),
          capsule_(ui::Shape::capsule()), capsuleOpacity_(0, [this](double v) { capsule_->setOpacity(v); })
    {
        setObjectName(QStringLiteral("SettingsView.tab.") + tab);
        symbol_ = new ui::Symbol(SettingsView::iconForTab(tab), ui::Font::system(14, ui::Font::Weight::medium));
        row_->addSubview(symbol_);
        row_->setPadding(QMarginsF(14, 8, 14, 8));
        capsule_->setFill(ui::colors::withOpacity(Qt::white, 0.15));
        capsule_->setOpacity(0);
        row_->setBackground(capsule_);
        setLabel(row_);
        // Applies the dimmed unselected look; selected_ starts false, so the first
        // setSelected(true) passes the guard below.
        colorize(false);
    }

    void setSelected(bool selected, const Animation& animation)
    {
        // Repeating the current state does nothing, so it never adds a second name or restarts the
        // capsule animation.
        if (selected == selected_)
            return;
        selected_ = selected;
        if (selected) {
            name_ = new ui::Text(tab_, ui::Font::system(13, ui::Font::Weight::semibold));
            name_->setObjectName(QStringLiteral("SettingsView.tabName"));
            row_->addSubview(name_);
            ui::Transition::insert(name_, ui::Transition::moveLeadingWithOpacity(), animation);
        } else if (name_) {
            // name_ is cleared before the removal transition, so a quick reselect builds a new
            // Text while the old one still fades out. The old one is deleted only when its
            // transition completes.
            ui::View* leaving = name_;
            name_ = nullptr;
            ui::Transition::remove(leaving, ui::Transition::moveLeadingWithOpacity(), animation, [leaving] { delete leaving; });
        }
        capsuleOpacity_.set(selected ? 1 : 0, animation);
        // Runs after a new name exists, so that name gets the selected white too; a leaving name
        // is no longer in name_ and keeps its colour.
        colorize(selected);
    }

    bool isSelected() const { return selected_; }
    ui::Symbol* symbol() const { return symbol_; }
    ui::Text* name() const { return name_; }
    ui::Shape* capsule() const { return capsule_; }

private:
    void colorize(bool selected)
    {
        // Selected: plain white with a semibold symbol. Otherwise: white at half opacity with a
        // medium symbol.
        const QColor color = selected ? QColor(Qt::white) : ui::colors::withOpacity(Qt::white, 0.5);
        symbol_->setFont(ui::Font::system(14, selected ? ui::Font::Weight::semibold : ui::Font::Weight::medium));
        symbol_->setColor(color);
        if (name_)
            name_->setColor(color);
    }

    QString tab_;
    ui::HStack* row_;
    ui::Symbol* symbol_ = nullptr;
    ui::Text* name_ = nullptr;
    ui::Shape* capsule_;
    ui::AnimatedValue capsuleOpacity_;
    bool selected_ = false;
};

} // namespace

SettingsView::SettingsView(ui::Binding<bool> showSettings, SettingsManager& settingsManager, HardwareMonitor& hardwareMonitor,
    QGraphicsItem* parent, ui::Binding<bool> closeAnimated, std::function<void()> onTestHUD)
    : ui::VStack(0, Qt::AlignHCenter, parent), showSettings_(std::move(showSettings)), closeAnimated_(std::move(closeAnimated)),
      settingsManager_(settingsManager), hardwareMonitor_(hardwareMonitor), onTestHUD_(std::move(onTestHUD))
{
    setObjectName(QStringLiteral("SettingsView"));
    // Menus and alerts of the pages open over the whole tab, not inside the scrolling column.
    ui::Popup::markHost(this);
    ui::View::Batch batch;

    auto* header = new ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter);
    header->setPadding(QMarginsF(20, 20, 20, 15));
    header->setFlexible(true, false);
    auto* title = new ui::Text(QStringLiteral("Settings"), ui::Font::system(17, ui::Font::Weight::semibold), Qt::white);
    title->setObjectName(QStringLiteral("SettingsView.title"));
    title->setPadding(QMarginsF(6, 0, 0, 0));
    header->addSubview(title);
    header->addSpacer();
    auto* doneLabel = new ui::Text(QStringLiteral("Done"), ui::Font::system(13, ui::Font::Weight::semibold),
        ui::colors::withOpacity(ui::colors::blue(), 0.8));
    doneLabel->setPadding(QMarginsF(10, 5, 10, 5));
    auto* doneCapsule = ui::Shape::capsule();
    doneCapsule->setFill(ui::colors::withOpacity(ui::colors::blue(), 0.1));
    doneLabel->setBackground(doneCapsule);
    auto* doneButton = new ui::Button(doneLabel, [this] { done(); });
    doneButton->setObjectName(QStringLiteral("SettingsView.done"));
    header->addSubview(doneButton);
    addSubview(header);

    auto* bar = new ui::ScrollView(Qt::Horizontal);
    bar->setObjectName(QStringLiteral("SettingsView.tabBar"));
    // Fixes only the bar's height at 40, leaving its width to the layout.
    bar->setFrame(std::nullopt, 40);
    auto* buttons = new ui::HStack(12, Qt::AlignVCenter);
    buttons->setPadding(QMarginsF(20, 0, 20, 0));
    // Buttons are appended in tabs() order, which keeps tabButtons_ index-parallel to the names.
    // Each action captures its own name by value.
    for (const QString& tab : tabs()) {
        auto* button = new TabButton(tab, [this, tab] { selectTab(tab); });
        tabButtons_ << button;
        buttons->addSubview(button);
    }
    bar->setContent(buttons);
    auto* barHolder = new ui::View;
    barHolder->setPadding(QMarginsF(0, 0, 0, 15));
    barHolder->setFlexible(true, false);
    barHolder->addSubview(bar);
    addSubview(barHolder);

    // A 1-point rule: its fill is white at 0.1 drawn over a background rectangle of white at 0.15.
    auto* divider = ui::Shape::rectangle();
    divider->setObjectName(QStringLiteral("SettingsView.divider"));
    divider->setFrame(std::nullopt, 1);
    divider->setFill(ui::colors::withOpacity(Qt::white, 0.1));
    auto* dividerBackground = ui::Shape::rectangle();
    dividerBackground->setFill(ui::colors::withOpacity(Qt::white, 0.15));
    divider->setBackground(dividerBackground);
    addSubview(divider);

    content_ = new ui::ScrollView(Qt::Vertical);
    content_->setObjectName(QStringLiteral("SettingsView.content"));
    content_->setShowsIndicators(true);
    column_ = new ui::VStack(20, Qt::AlignHCenter);
    column_->setPadding(20);
    column_->setFlexible(true, false);
    // The footer goes in first, so each page inserted at index 0 sits above it.
    auto* footer = new InfoFooterView;
    footer->setPadding(QMarginsF(0, 10, 0, 30));
    column_->addSubview(footer);
    content_->setContent(column_);
    addSubview(content_);

    // A swipe anywhere over this view calls swipeBack.
    onSwipe(this, [this] { swipeBack(); }, {});
    // Builds the first page for selectedTab_, which starts as "Home", and selects its button
    // without animation.
    showPage(Animation::none());
}

SettingsView::~SettingsView() = default;

const QStringList& SettingsView::tabs()
{
    // Built once; this order fixes both the bar's button order and the index into the icon table
    // in iconForTab.
    static const QStringList names{QStringLiteral("Home"), QStringLiteral("Media"), QStringLiteral("Mirror"), QStringLiteral("Clock"),
        QStringLiteral("Box"), QStringLiteral("Search"), QStringLiteral("HUD")};
    return names;
}

QString SettingsView::iconForTab(const QString& tab)
{
    // Matched to tabs() by index; both have seven entries. For example, "Clock" has index 3 and
    // gets "clock", while an unknown name gets index -1 and falls back to "gear".
    static const char* const icons[] = {"house", "music.note", "camera", "clock", "shippingbox", "magnifyingglass", "sun.max"};
    const qsizetype i = tabs().indexOf(tab);
    return i < 0 ? QStringLiteral("gear") : QString::fromLatin1(icons[i]);
}

// Null for a name outside tabs(); otherwise the button at the same index, since the constructor
// filled the list in that order.
ui::Button* SettingsView::tabButton(const QString& tab) const
{
    const qsizetype i = tabs().indexOf(tab);
    return i < 0 ? nullptr : tabButtons_.at(i);
}

// Every call creates a new page object for the name. Only the HUD page also gets the hardware
// monitor and the test callback. An unmatched name gives null, which leaves the column with just
// the footer.
ui::View* SettingsView::makePage(const QString& tab)
{
    SettingsManager& s = settingsManager_;
    if (tab == QLatin1String("Home"))
        return new HomeSettingsView(s);
    if (tab == QLatin1String("Media"))
        return new MediaSettingsView(s);
    if (tab == QLatin1String("Mirror"))
        return new MirrorSettingsView(s);
    if (tab == QLatin1String("Clock"))
        return new ClockSettingsView(s);
    if (tab == QLatin1String("Box"))
        return new BoxSettingsView(s);
    if (tab == QLatin1String("Search"))
        return new SearchSettingsView(s);
    if (tab == QLatin1String("HUD"))
        return new HUDSettingsView(s, hardwareMonitor_, onTestHUD_);
    return nullptr;
}

void SettingsView::selectTab(const QString& tab)
{
    // Choosing the tab already shown neither rebuilds its page nor resets the scroll position.
    if (tab == selectedTab_)
        return;
    selectedTab_ = tab;
    showPage(Animation::standard());
}

void SettingsView::showPage(const Animation& animation)
{
    ui::View::Batch batch;
    for (int i = 0; i < tabButtons_.size(); ++i)
        static_cast<TabButton*>(tabButtons_.at(i))->setSelected(tabs().at(i) == selectedTab_, animation);
    if (page_)
        column_->removeSubview(page_);
    page_ = makePage(selectedTab_);
    if (page_)
        column_->insertSubview(0, page_);
    // A newly shown page always starts at its top.
    content_->scrollTo(QPointF(0, 0));
}

void SettingsView::done()
{
    // Writes false straight into showSettings_.
    showSettings_.set(false);
}

void SettingsView::swipeBack()
{
    // When closeAnimated_ tests true, false is written there; otherwise it is written straight
    // into showSettings_.
    if (closeAnimated_)
        closeAnimated_.set(false);
    else
        showSettings_.set(false);
}
