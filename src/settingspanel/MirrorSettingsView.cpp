/*
 * Builds the Mirror tab from three cards: the home-button switch, a window-size picker and the
 * collapse timer. Every control goes through SettingsPage helpers, so it writes the store and is
 * redrawn on each refresh.
 */
#include "settingspanel/MirrorSettingsView.h"

#include "settingspanel/SettingsRow.h"
#include "settingspanel/SettingsSection.h"
#include "settingspanel/TimerSettingRow.h"
#include "ui/Colors.h"
#include "ui/Picker.h"

using SM = SettingsManager;

MirrorSettingsView::MirrorSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent)
    : SettingsPage(settingsManager, parent)
{
    setObjectName(QStringLiteral("MirrorSettingsView"));
    // With no title, this card is drawn without a heading.
    addSubview(new SettingsSection(std::nullopt,
        {new SettingsRow(QStringLiteral("camera.fill"), ui::colors::green(), QStringLiteral("Home Button"),
            toggle(QStringLiteral("showMirrorButton"), bind(&SM::showMirrorButton, &SM::setShowMirrorButton)))}));

    // The size row is assembled by hand as a label, spacer and trailing picker. It uses the same
    // 12 by 10 padding as the ear rows on the Home tab.
    auto* size = new ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter);
    size->setPadding(QMarginsF(12, 10, 12, 10));
    size->addSubview(label(QStringLiteral("arrow.up.left.and.arrow.down.right"), ui::colors::blue(), QStringLiteral("Window Size")));
    size->addSpacer();
    // choicePicker lists every case of the mirror size type and selects the one the store holds.
    size->addSubview(choicePicker(QStringLiteral("mirrorSize"), bind(&SM::mirrorSize, &SM::setMirrorSize)));
    addSubview(new SettingsSection(QStringLiteral("Size"), {size}));

    addSubview(new SettingsSection(QStringLiteral("Timer"),
        {timerRow(QStringLiteral("mirrorDelay"), QStringLiteral("timer"), ui::colors::orange(), QStringLiteral("Collapse Delay"),
            bind(&SM::mirrorDelay, &SM::setMirrorDelay))}));
}
