/*
 * Builds the Media tab from two cards: a switch for the mini player row and a timer row for the
 * music collapse delay. Both come from SettingsPage helpers, so each registers a refresh step and
 * shows the store's value from construction on.
 */
#include "settingspanel/MediaSettingsView.h"

#include "settingspanel/SettingsRow.h"
#include "settingspanel/SettingsSection.h"
#include "settingspanel/TimerSettingRow.h"
#include "ui/Colors.h"

using SM = SettingsManager;

MediaSettingsView::MediaSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent)
    : SettingsPage(settingsManager, parent)
{
    setObjectName(QStringLiteral("MediaSettingsView"));
    addSubview(new SettingsSection(QStringLiteral("Visibility"),
        {new SettingsRow(QStringLiteral("music.note.list"), ui::colors::pink(), QStringLiteral("Show Mini Player"),
            toggle(QStringLiteral("showMediaRow"), bind(&SM::showMediaRow, &SM::setShowMediaRow)))}));
    // The timer row's name "musicDelay" becomes its object name.
    addSubview(new SettingsSection(QStringLiteral("Behavior"),
        {timerRow(QStringLiteral("musicDelay"), QStringLiteral("timer"), ui::colors::orange(), QStringLiteral("Collapse Delay"),
            bind(&SM::musicDelay, &SM::setMusicDelay))}));
}
