/*
 * Builds the Clock settings page: a reorderable list of clock modes, a clock options section, and
 * a fixed stopwatch note. ModeList keeps one ModeRow per entry of clockModeOrder and reuses rows
 * by position on each refresh. Each row's toggle and star write through the page to the settings.
 * A finished drag calls moveModes, which gets the new order from the static moved and writes it
 * only when it differs. Rows and the list hold the page by reference, so they must not outlive it.
 */
#include "settingspanel/ClockSettingsView.h"

#include "settingspanel/SettingsRow.h"
#include "settingspanel/SettingsSection.h"
#include "settingspanel/TimerSettingRow.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Picker.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/Toggle.h"

#include <QGraphicsSceneMouseEvent>
#include <QPointer>

#include <algorithm>

using SM = SettingsManager;

namespace {

// The mode list's fixed height; its width is left to the layout.
constexpr qreal listHeight = 150;
// How far the pointer moves before a press becomes a drag.
constexpr qreal dragThreshold = 3;

// One row of the mode list; shows whichever mode it is told.
class ModeRow : public ui::HStack {
public:
    // The row holds no mode until show runs. Both the toggle and the star callbacks read mode_, so
    // show must come before either is used.
    ModeRow(ClockSettingsView& page) : ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter), page_(page)
    {
        setPadding(QMarginsF(10, 4, 10, 4));
        setFlexible(true, false);
        addSubview(new ui::Symbol(QStringLiteral("line.3.horizontal"), ui::Font::system(10), ui::colors::gray()));
        // The " " title is a placeholder; show replaces it with the mode name.
        toggle_ = new ui::Toggle(ui::Toggle::Style::switch_, QStringLiteral(" "));
        toggle_->setOnChange([this](bool on) { page_.setModeEnabled(mode_, on); });
        addSubview(toggle_);
        addSpacer();
        star_ = new ui::Symbol(QStringLiteral("star"), ui::Font::system(14), Qt::white);
        star_->setObjectName(QStringLiteral("ModeRow.star"));
        // Writes the default mode only; the star's look changes on the next call to show.
        auto* button = new ui::Button(star_, [this] { page_.settings().setDefaultClockMode(mode_); });
        button->setHelp(QStringLiteral("Set as Default Tab"));
        button_ = button;
        addSubview(button);
    }

    // Renames the row after its mode: mode "Timer" gives "clockMode.Timer",
    // "clockMode.Timer.enabled" and "clockMode.Timer.default".
    void show(const QString& mode)
    {
        mode_ = mode;
        setObjectName(QStringLiteral("clockMode.") + mode);
        toggle_->setObjectName(objectName() + QStringLiteral(".enabled"));
        button_->setObjectName(objectName() + QStringLiteral(".default"));
        toggle_->text()->setText(mode);
        toggle_->setOn(page_.isModeEnabled(mode));
        // Exact, case-sensitive string match against the stored default mode.
        const bool isDefault = page_.settings().defaultClockMode() == mode;
        star_->setName(isDefault ? QStringLiteral("star.fill") : QStringLiteral("star"));
        star_->setColor(isDefault ? ui::colors::yellow() : ui::colors::withOpacity(ui::colors::gray(), 0.3));
    }

private:
    ClockSettingsView& page_;
    QString mode_;
    ui::Toggle* toggle_;
    ui::Symbol* star_;
    ui::Button* button_;
};

// The mode list: one row per entry of the order; a row pressed outside its
// controls can be dragged to another place, shown by a line where it lands.
class ModeList : public ui::View {
public:
    explicit ModeList(ClockSettingsView& page) : page_(page), rows_(new ui::VStack(0, Qt::AlignLeft))
    {
        setObjectName(QStringLiteral("clockModeOrder"));
        setFrame(std::nullopt, listHeight);
        setFlexible(true, false);
        setFrameAlignment(Qt::AlignTop | Qt::AlignLeft);
        // Only left presses reach the drag handlers.
        setAcceptedMouseButtons(Qt::LeftButton);
        auto* fill = ui::Shape::rectangle();
        fill->setFill(ui::colors::withOpacity(Qt::black, 0.2));
        setBackground(fill);
        setClipShape([](const QRectF& r) {
            QPainterPath path;
            path.addRoundedRect(r, 8, 8);
            return path;
        });
        rows_->setFlexible(true, false);
        addSubview(rows_);
        // The marker is a child of the list, not of rows_, so its y adds rows_->pos(). A z value
        // of 2 keeps it above the dragged row, which sits at 1.
        marker_ = ui::Shape::rectangle();
        marker_->setFill(ui::colors::blue());
        marker_->setVisible(false);
        marker_->setParentItem(this);
        marker_->setZValue(2);
    }

    // Trims or adds rows until the count matches, then gives each row its mode by position. With 5
    // rows and an order of 3, the last 2 rows are removed and the first 3 are shown anew.
    void show(const QStringList& order)
    {
        while (static_cast<int>(rows_->subviews().size()) > order.size())
            rows_->removeSubview(rows_->subviews().back());
        while (static_cast<int>(rows_->subviews().size()) < order.size())
            rows_->addSubview(new ModeRow(page_));
        for (int i = 0; i < order.size(); ++i)
            static_cast<ModeRow*>(rows_->subviews()[static_cast<size_t>(i)])->show(order.at(i));
    }

    // The gap a drop at this height lands in: how many rows' middles lie above it.
    int destinationAt(qreal y) const
    {
        // With row middles at 15, 45 and 75 in list coordinates, y = 50 gives 2, a drop before the
        // third row. A y above every middle gives 0; below every middle it gives the row count.
        int gap = 0;
        for (const ui::View* row : rows_->subviews()) {
            if (row->geometry().center().y() + rows_->pos().y() < y)
                ++gap;
        }
        return gap;
    }

    int rowAt(qreal y) const
    {
        const auto& rows = rows_->subviews();
        for (size_t i = 0; i < rows.size(); ++i) {
            const QRectF r = rows[i]->geometry().translated(rows_->pos());
            // Rows are half-open, from top up to but not including bottom. A y in no row gives -1.
            if (y >= r.top() && y < r.bottom())
                return static_cast<int>(i);
        }
        return -1;
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        pressed_ = rowAt(event->pos().y());
        pressY_ = event->pos().y();
        dragging_ = false;
        // Ignoring a press that hits no row leaves the event for other items, and no drag starts.
        if (pressed_ < 0)
            event->ignore();
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (pressed_ < 0)
            return;
        const qreal dy = event->pos().y() - pressY_;
        // Movement under 3 points keeps the press a click. Once dragging starts it stays on, even
        // if the pointer comes back.
        if (!dragging_ && std::abs(dy) < dragThreshold)
            return;
        dragging_ = true;
        ui::View* row = rows_->subviews()[static_cast<size_t>(pressed_)];
        // The row follows the pointer by its vertical offset, rises above its neighbours and dims
        // slightly.
        row->setOffset(QPointF(0, dy));
        row->setZValue(1);
        row->setOpacity(0.8);
        const int gap = destinationAt(event->pos().y());
        const auto& rows = rows_->subviews();
        // The marker goes at the top of the row the gap sits before, or at the last row's bottom
        // when the gap is after every row. rows is not empty here because pressed_ named a row.
        const qreal y = gap < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(gap)]->geometry().top()
                                                           : rows.back()->geometry().bottom();
        // A 2-point line centred on y, inset 6 points on each side.
        marker_->setGeometry(QRectF(6, rows_->pos().y() + y - 1, size().width() - 12, 2));
        marker_->setVisible(true);
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        // Read before endDrag resets them. A release without a drag moves nothing.
        const int source = pressed_;
        const bool dropped = dragging_;
        endDrag();
        if (dropped)
            page_.moveModes({source}, destinationAt(event->pos().y()));
    }

    // A lost grab restores the row and hides the marker without moving anything.
    void ungrabMouseEvent(QEvent*) override { endDrag(); }

private:
    void endDrag()
    {
        // Guards against pressed_ pointing past the rows, in case show has shrunk the list since
        // the press.
        if (pressed_ >= 0 && pressed_ < static_cast<int>(rows_->subviews().size())) {
            ui::View* row = rows_->subviews()[static_cast<size_t>(pressed_)];
            row->setOffset({});
            row->setZValue(0);
            row->setOpacity(1);
        }
        marker_->setVisible(false);
        pressed_ = -1;
        dragging_ = false;
    }

    ClockSettingsView& page_;
    ui::VStack* rows_;
    ui::Shape* marker_;
    int pressed_ = -1;
    qreal pressY_ = 0;
    bool dragging_ = false;
};

} // namespace

ClockSettingsView::ClockSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent) : SettingsPage(settingsManager, parent)
{
    setObjectName(QStringLiteral("ClockSettingsView"));

    auto* modes = new ui::VStack(8, Qt::AlignLeft);
    modes->setFlexible(true, false);
    auto* heading = new ui::Text(QStringLiteral("Features & Order"), ui::Font::system(11, ui::Font::Weight::semibold),
        ui::colors::withOpacity(Qt::white, 0.6));
    heading->setPadding(QMarginsF(10, 0, 10, 0));
    modes->addSubview(heading);
    auto* list = new ModeList(*this);
    modes->addSubview(list);
    // Each refresh reloads the list from the stored order.
    onRefresh([this, list] { list->show(settings_.clockModeOrder()); });
    addSubview(modes);

    // cities is sorted and names follows it, so picker index i is cities.at(i). Both lambdas
    // capture the list by value.
    const QList<SM::City>& cities = SM::availableCities();
    QStringList names;
    for (const SM::City& city : cities)
        names << city.name;
    ui::Picker* cityPicker = picker(
        QStringLiteral("selectedCity"), names,
        [this, cities]() -> std::optional<int> {
            // indexOf uses City's operator==, which compares all four fields.
            const qsizetype i = cities.indexOf(settings_.selectedCity());
            return i < 0 ? std::nullopt : std::optional<int>(static_cast<int>(i));
        },
        [this, cities](int index) { settings_.setSelectedCity(cities.at(index)); });
    // A city that is none of the list's (in every field) checks no entry; the button still names it.
    onRefresh([this, cityPicker] { cityPicker->setPlaceholder(settings_.selectedCity().name); });
    auto* cityRow = new SettingsRow(QStringLiteral("mappin.and.ellipse"), ui::colors::blue(), QStringLiteral("City"), cityPicker);
    cityRow->setObjectName(QStringLiteral("selectedCity.row"));
    addSubview(new SettingsSection(QStringLiteral("Clock Options"),
        {timerRow(QStringLiteral("clockDelay"), QStringLiteral("timer"), ui::colors::purple(), QStringLiteral("Hover Delay"),
             bind(&SM::clockDelay, &SM::setClockDelay)),
            new SettingsRow(QStringLiteral("sun.max.fill"), ui::colors::orange(), QStringLiteral("Sunrise/Sunset"),
                toggle(QStringLiteral("showSunriseSunset"), bind(&SM::showSunriseSunset, &SM::setShowSunriseSunset))),
            cityRow}));
    // The city row is shown only while sunrise and sunset are on; it is re-checked on each
    // refresh.
    onRefresh([this, cityRow] { cityRow->setVisible(settings_.showSunriseSunset()); });

    auto* presets = new ui::Text(QStringLiteral("Presets: 1m, 5m, 10m"), ui::Font::system(10), ui::colors::gray());
    addSubview(new SettingsSection(QStringLiteral("Stopwatch Options"), {presets}));
}

QStringList ClockSettingsView::moved(const QStringList& list, const QList<int>& sources, int destination)
{
    QList<int> picked;
    for (int s : sources) {
        // Drops out-of-range and duplicate positions; sorting then keeps the taken entries in list
        // order.
        if (s >= 0 && s < list.size() && !picked.contains(s))
            picked << s;
    }
    std::sort(picked.begin(), picked.end());
    // Out-of-range destinations are pulled in: -5 becomes 0 and 99 becomes the list size.
    destination = std::clamp(destination, 0, static_cast<int>(list.size()));
    QStringList taken;
    QStringList rest;
    int before = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (picked.contains(i)) {
            taken << list.at(i);
            if (i < destination)
                ++before;
        } else {
            rest << list.at(i);
        }
    }
    // Taking out the entries that stood before the destination shifts it left by that many. For
    // [A,B,C,D], sources {3,1,3} and destination 1: picked is {1,3}, taken is [B,D], rest is [A,C]
    // and before is 0, so the result is [A,B,D,C]. Empty sources return the list unchanged.
    const int at = destination - before;
    for (int i = 0; i < taken.size(); ++i)
        rest.insert(at + i, taken.at(i));
    return rest;
}

void ClockSettingsView::moveModes(const QList<int>& sources, int destination)
{
    const QStringList order = settings_.clockModeOrder();
    const QStringList next = moved(order, sources, destination);
    // Skips the write when the move changes nothing, such as dropping a row back into its own gap.
    if (next != order)
        settings_.setClockModeOrder(next);
}

bool ClockSettingsView::isModeEnabled(const QString& mode) const
{
    // Modes missing from the map count as on.
    return settings_.enabledClockModes().value(mode, true);
}

void ClockSettingsView::setModeEnabled(const QString& mode, bool enabled)
{
    // Rewrites the whole map. Other modes' entries are kept, and a mode with no entry gains one.
    QMap<QString, bool> modes = settings_.enabledClockModes();
    modes.insert(mode, enabled);
    settings_.setEnabledClockModes(modes);
}
