/*
 * Builds the Home tab as five cards: login launch, window zoom, hot-zone ears, three collapse
 * timers and the dictation visualizer. The zoom row shows a percentage through a refresh step, and
 * its two buttons step the stored scale by 0.1 between 0.5 and 1.5. The ear rows carry option
 * pickers and are visible only while the hot-zones switch is on. Every control writes the store
 * directly, and the page's refresh steps redraw the controls from the store after each change.
 */
#include "settingspanel/HomeSettingsView.h"

#include "settings/SettingsManager.h"
#include "settings/WindowScale.h"
#include "settingspanel/SettingsDivider.h"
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

#include <cmath>

using SM = SettingsManager;

namespace {

// The zoom limits are compared against the drawn scale before a step is taken, so they bound where
// a step starts, not where it lands.
constexpr double zoomFloor = 0.5;
constexpr double zoomCeiling = 1.5;
// For example, a drawn scale of 1.45 passes the ceiling test and writes 1.55.
constexpr double zoomStep = 0.1;

// Draws a 24 by 24 bold symbol on a faint square fill. The corners are rounded only by the clip on
// the stack that holds the pair.
ui::Button* zoomButton(const QString& name, const QString& symbol, std::function<void()> action)
{
    auto* glyph = new ui::Symbol(symbol, ui::Font::system(10, ui::Font::Weight::bold), ui::colors::primary());
    glyph->setFrame(24, 24);
    auto* fill = ui::Shape::rectangle();
    fill->setFill(ui::colors::withOpacity(Qt::white, 0.1));
    glyph->setBackground(fill);
    auto* button = new ui::Button(glyph, std::move(action));
    button->setObjectName(name);
    return button;
}

} // namespace

HomeSettingsView::HomeSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent) : SettingsPage(settingsManager, parent)
{
    setObjectName(QStringLiteral("HomeSettingsView"));

    addSubview(new SettingsSection(QStringLiteral("App"),
        {new SettingsRow(QStringLiteral("power"), ui::colors::green(), QStringLiteral("Launch at Login"),
            toggle(QStringLiteral("launchAtLogin"), bind(&SM::launchAtLogin, &SM::setLaunchAtLogin)))}));

    auto* zoom = new ui::HStack(12, Qt::AlignVCenter);
    // The text starts empty and is filled by the refresh step registered below, which onRefresh
    // runs at once. The 40-point frame keeps the width fixed whatever the percentage.
    auto* percent = new ui::Text(QString(), ui::Font::system(13, ui::Font::Weight::bold), Qt::white);
    percent->setObjectName(QStringLiteral("windowScale.text"));
    percent->setFrame(40, std::nullopt);
    zoom->addSubview(percent);
    // With one point of spacing, the clip below rounds the outer corners of both buttons as a
    // single shape.
    auto* buttons = new ui::HStack(1, Qt::AlignVCenter);
    buttons->setClipShape([](const QRectF& r) {
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        return path;
    });
    // Each button only calls a step method; the new value reaches the text through the refresh
    // that follows the store's change.
    buttons->addSubview(zoomButton(QStringLiteral("windowScale.minus"), QStringLiteral("minus"), [this] { zoomOut(); }));
    buttons->addSubview(zoomButton(QStringLiteral("windowScale.plus"), QStringLiteral("plus"), [this] { zoomIn(); }));
    zoom->addSubview(buttons);
    onRefresh([this, percent] { percent->setText(zoomText(settings_.windowScale())); });
    addSubview(new SettingsSection(QStringLiteral("Zoom"),
        {new SettingsRow(QStringLiteral("plus.magnifyingglass"), ui::colors::purple(), QStringLiteral("Window Zoom"), zoom)}));

    // Builds one ear row: label, spacer, then a picker of every action case. The name sets both
    // the row's object name, for example "leftNotchAction.row", and the picker's name.
    const auto earRow = [this](const QString& name, const QString& icon, const QString& title, ui::Binding<SM::NotchHotCornerAction> b) {
        auto* row = new ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter);
        row->setObjectName(name + QStringLiteral(".row"));
        row->setPadding(QMarginsF(12, 10, 12, 10));
        row->addSubview(label(icon, ui::colors::blue(), title));
        row->addSpacer();
        row->addSubview(choicePicker(name, std::move(b)));
        return row;
    };
    // The dividers and ear rows are kept as named locals so the refresh step below can show or
    // hide all four together. The "Enable Ears" row stays visible.
    auto* leftDivider = new SettingsDivider;
    auto* left = earRow(QStringLiteral("leftNotchAction"), QStringLiteral("arrow.left.to.line"), QStringLiteral("Left Ear"),
        bind(&SM::leftNotchAction, &SM::setLeftNotchAction));
    auto* rightDivider = new SettingsDivider;
    auto* right = earRow(QStringLiteral("rightNotchAction"), QStringLiteral("arrow.right.to.line"), QStringLiteral("Right Ear"),
        bind(&SM::rightNotchAction, &SM::setRightNotchAction));
    addSubview(new SettingsSection(QStringLiteral("Hot Zones"),
        {new SettingsRow(QStringLiteral("antenna.radiowaves.left.and.right"), ui::colors::purple(), QStringLiteral("Enable Ears"),
             toggle(QStringLiteral("enableHotZones"), bind(&SM::enableHotZones, &SM::setEnableHotZones))),
            leftDivider, left, rightDivider, right}));
    // The list is copied into the closure, and each refresh sets all four views to the current
    // enableHotZones value.
    onRefresh([this, ears = QList<ui::View*>{leftDivider, left, rightDivider, right}] {
        for (ui::View* v : ears)
            v->setVisible(settings_.enableHotZones());
    });

    // Each timerRow call also registers that row's refresh, so the three delays track the store
    // like the switches do.
    addSubview(new SettingsSection(QStringLiteral("Collapse Timers"),
        {timerRow(QStringLiteral("homeEmptyDelay"), QStringLiteral("timer"), ui::colors::orange(), QStringLiteral("Empty Home"),
             bind(&SM::homeEmptyDelay, &SM::setHomeEmptyDelay)),
            new SettingsDivider,
            timerRow(QStringLiteral("homeSearchDelay"), QStringLiteral("magnifyingglass.circle.fill"), ui::colors::blue(),
                QStringLiteral("Search Active"), bind(&SM::homeSearchDelay, &SM::setHomeSearchDelay)),
            new SettingsDivider,
            timerRow(QStringLiteral("settingsDelay"), QStringLiteral("gearshape.fill"), ui::colors::gray(),
                QStringLiteral("Settings Open"), bind(&SM::settingsDelay, &SM::setSettingsDelay))}));

    addSubview(new SettingsSection(QStringLiteral("Dictation"),
        {new SettingsRow(QStringLiteral("waveform"), ui::colors::blue(), QStringLiteral("Use Waveform Visualizer"),
            toggle(QStringLiteral("useWaveformForDictation"), bind(&SM::useWaveformForDictation, &SM::setUseWaveformForDictation)))}));
}

QString HomeSettingsView::zoomText(double scale)
{
    // A hand-edited scale shows as the panel draws it.
    return QString::number(static_cast<int>(std::trunc(settings::WindowScale::drawn(scale) * 100))) + QLatin1Char('%');
}

void HomeSettingsView::zoomOut()
{
    // Tested before the step and not clamped after it, so repeated steps drift as doubles do.
    const double scale = settings::WindowScale::drawn(settings_.windowScale());
    if (scale > zoomFloor)
        settings_.setWindowScale(scale - zoomStep);
}

void HomeSettingsView::zoomIn()
{
    const double scale = settings::WindowScale::drawn(settings_.windowScale());
    // A drawn 1.5 writes nothing, and a drawn 1.4 writes about 1.5.
    if (scale < zoomCeiling)
        settings_.setWindowScale(scale + zoomStep);
}
