/*
 * Builds the Box settings page as four sections whose rows are tied to SettingsManager getters and
 * setters through SettingsPage's bind, toggle, timerRow and choicePicker. The retention row is
 * built by hand: a text and a slider that an onRefresh callback reloads from the stored value,
 * while the slider writes each change back. sliderHours and retentionText turn a stored number,
 * which may be out of range, infinite or NaN, into where the slider rests and what the label says.
 */
#include "settingspanel/BoxSettingsView.h"

#include "settingspanel/SettingsDivider.h"
#include "settingspanel/SettingsRow.h"
#include "settingspanel/SettingsSection.h"
#include "settingspanel/TimerSettingRow.h"
#include "ui/Colors.h"
#include "ui/Picker.h"
#include "ui/Slider.h"
#include "ui/Text.h"

#include <algorithm>
#include <cmath>

using SM = SettingsManager;

namespace {

// What the box store falls back to for a retention it cannot use.
constexpr double boxDefaultHours = 8;
// Beyond this a stored retention is no sensible number of hours to print.
constexpr double largestShownHours = 1e9;

} // namespace

BoxSettingsView::BoxSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent) : SettingsPage(settingsManager, parent)
{
    setObjectName(QStringLiteral("BoxSettingsView"));

    addSubview(new SettingsSection(QStringLiteral("Visibility"),
        {new SettingsRow(QStringLiteral("shippingbox.fill"), ui::colors::brown(), QStringLiteral("Home Button"),
            toggle(QStringLiteral("showBoxButton"), bind(&SM::showBoxButton, &SM::setShowBoxButton)))}));

    auto* age = new ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter);
    // Fixed at 40 wide so the slider beside it does not shift as the digits change.
    auto* hours = new ui::Text(QString(), ui::Font::system(13, ui::Font::Weight::bold), Qt::white);
    hours->setObjectName(QStringLiteral("boxRetentionHours.text"));
    hours->setFrame(40, std::nullopt);
    age->addSubview(hours);
    // The range comes from minimumHours and maximumHours, 1 to 48. With a step of 1, only whole
    // hours are written.
    auto* slider = new ui::Slider(minimumHours, maximumHours);
    slider->setObjectName(QStringLiteral("boxRetentionHours"));
    slider->setFrame(100, std::nullopt);
    slider->setStep(1);
    slider->setAccentColor(ui::colors::blue());
    // Every whole hour the thumb reaches is written, during the drag.
    slider->setOnChange([this](double value) { settings_.setBoxRetentionHours(value); });
    age->addSubview(slider);
    // The label and the slider read the stored value separately, so they can disagree. A stored
    // 100 shows "100h" while the thumb rests at 48.
    onRefresh([this, hours, slider] {
        const double stored = settings_.boxRetentionHours();
        hours->setText(retentionText(stored));
        slider->setValue(sliderHours(stored));
    });
    addSubview(new SettingsSection(QStringLiteral("Behavior"),
        {timerRow(QStringLiteral("boxDelay"), QStringLiteral("timer"), ui::colors::orange(), QStringLiteral("Collapse Delay"),
             bind(&SM::boxDelay, &SM::setBoxDelay)),
            new SettingsDivider,
            timerRow(QStringLiteral("boxEmptyDelay"), QStringLiteral("timer.circle"), ui::colors::gray(),
                QStringLiteral("Empty Delay"), bind(&SM::boxEmptyDelay, &SM::setBoxEmptyDelay)),
            new SettingsDivider,
            new SettingsRow(QStringLiteral("clock.arrow.circlepath"), ui::colors::red(), QStringLiteral("Auto-Clear Age"), age)}));

    // These two rows have no padding of their own.
    const auto clickRow = [this](const QString& name, const QString& title, ui::Binding<SM::BoxClickAction> b) {
        // Lays out the tap icon and title, then a spacer that pushes the picker to the right edge.
        auto* row = new ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter);
        row->addSubview(label(QStringLiteral("hand.tap.fill"), ui::colors::purple(), title));
        row->addSpacer();
        row->addSubview(choicePicker(name, std::move(b)));
        return row;
    };
    addSubview(new SettingsSection(QStringLiteral("Interaction"),
        {clickRow(QStringLiteral("boxSingleClickAction"), QStringLiteral("Single Click"),
             bind(&SM::boxSingleClickAction, &SM::setBoxSingleClickAction)),
            new SettingsDivider,
            clickRow(QStringLiteral("boxDoubleClickAction"), QStringLiteral("Double Click"),
                bind(&SM::boxDoubleClickAction, &SM::setBoxDoubleClickAction))}));

    addSubview(new SettingsSection(QStringLiteral("Features"),
        {new SettingsRow(QStringLiteral("doc.on.clipboard.fill"), ui::colors::blue(), QStringLiteral("Show Clipboard"),
             toggle(QStringLiteral("enableClipboardBox"), bind(&SM::enableClipboardBox, &SM::setEnableClipboardBox))),
            new SettingsRow(QStringLiteral("trash.fill"), ui::colors::red(), QStringLiteral("Clear on Close"),
                toggle(QStringLiteral("clearBoxOnExit"), bind(&SM::clearBoxOnExit, &SM::setClearBoxOnExit)))}));
}

// NaN gives 8. Infinities are not NaN, so clamp sends +inf to 48 and -inf to 1. Values in range
// keep their fraction: 12.7 stays 12.7.
double BoxSettingsView::sliderHours(double hours)
{
    if (std::isnan(hours))
        return boxDefaultHours;
    return std::clamp(hours, minimumHours, maximumHours);
}

QString BoxSettingsView::retentionText(double hours)
{
    // Worked cases: 12.7 truncates to "12h"; -3.9 truncates toward zero to "-3h"; 5e9 exceeds the
    // bound and shows as the slider does, "48h"; NaN shows "8h". The 1e9 bound keeps the value
    // well inside qint64, since converting a double outside that range is undefined behaviour.
    const double shown = std::isfinite(hours) && std::abs(hours) <= largestShownHours ? std::trunc(hours) : sliderHours(hours);
    // The cast is exact because shown is already a whole number.
    return QString::number(static_cast<qint64>(shown)) + QLatin1Char('h');
}
