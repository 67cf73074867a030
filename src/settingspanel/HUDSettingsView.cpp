/*
 * Builds the HUD tab from two cards: a master switch, then one row per HUD kind with its own
 * switch and a test button. The rows come from a fixed table in which each entry pairs a
 * preference binding with a function that pushes a level into the hardware monitor. A test click
 * runs onTest first, then feeds a fresh random level to that kind's setter. The second card
 * follows the master switch through a refresh step, so it is hidden whenever enableHUD is off.
 */
#include "settingspanel/HUDSettingsView.h"

#include "settingspanel/SettingsDivider.h"
#include "settingspanel/SettingsRow.h"
#include "settingspanel/SettingsSection.h"
#include "status/HardwareMonitor.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Text.h"
#include "ui/Toggle.h"

#include <QRandomGenerator>

using SM = SettingsManager;

namespace {

// The "Test" title sits in a rounded bezel inside a face padded by 4 points and outlined by a
// capsule. The button gets the given object name, for example "testVolume".
ui::Button* testButton(const QString& name, std::function<void()> action)
{
    // The default bordered button, in a thin capsule outline.
    auto* title = new ui::Text(QStringLiteral("Test"), ui::Font::system(10), ui::colors::primary());
    title->setPadding(QMarginsF(8, 2, 8, 2));
    auto* bezel = ui::Shape::roundedRectangle(5);
    bezel->setFill(ui::colors::withOpacity(Qt::white, 0.14));
    title->setBackground(bezel);
    auto* face = new ui::View;
    face->addSubview(title);
    face->setPadding(4);
    auto* outline = ui::Shape::capsule();
    outline->setStroke(ui::colors::withOpacity(Qt::white, 0.3), 1);
    face->setBackground(outline);
    auto* button = new ui::Button(face, std::move(action));
    button->setObjectName(name);
    return button;
}

} // namespace

HUDSettingsView::HUDSettingsView(
    SettingsManager& settingsManager, HardwareMonitor& hardwareMonitor, std::function<void()> onTest, QGraphicsItem* parent)
    : SettingsPage(settingsManager, parent), hardwareMonitor_(hardwareMonitor)
{
    setObjectName(QStringLiteral("HUDSettingsView"));
    addSubview(new SettingsSection(QStringLiteral("Master Control"),
        {new SettingsRow(QStringLiteral("sun.max.fill"), ui::colors::orange(), QStringLiteral("Show Changes"),
            toggle(QStringLiteral("enableHUD"), bind(&SM::enableHUD, &SM::setEnableHUD)))}));

    // One table entry per HUD row. The name is used in object names, the title and icon go to the
    // label, enabled feeds the row's switch, and test receives the level to show.
    struct Kind {
        const char* name;
        const char* title;
        const char* icon;
        QColor color;
        ui::Binding<bool> enabled;
        std::function<void(double)> test;
    };
    // The test lambdas capture the monitor by reference through h, not through this.
    HardwareMonitor& h = hardwareMonitor_;
    const Kind kinds[] = {
        {"Volume", "Volume HUD", "speaker.wave.2.fill", ui::colors::pink(), bind(&SM::enableHUDVolume, &SM::setEnableHUDVolume),
            [&h](double level) { h.setVolume(level); }},
        {"Brightness", "Brightness HUD", "sun.max.fill", ui::colors::yellow(),
            bind(&SM::enableHUDBrightness, &SM::setEnableHUDBrightness), [&h](double level) { h.setBrightness(level); }},
        {"Keyboard", "Keyboard HUD", "keyboard", ui::colors::gray(), bind(&SM::enableHUDKeyboard, &SM::setEnableHUDKeyboard),
            [&h](double level) { h.setKeyboardBrightness(level); }},
    };
    QList<ui::View*> rows;
    for (const Kind& kind : kinds) {
        // Dividers go only between rows, so the three kinds give row, divider, row, divider, row.
        if (!rows.isEmpty())
            rows << new SettingsDivider;
        const QString name = QString::fromLatin1(kind.name);
        auto* row = new ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter);
        row->setPadding(QMarginsF(12, 8, 12, 8));
        row->addSubview(label(QString::fromLatin1(kind.icon), kind.color, QString::fromLatin1(kind.title)));
        row->addSpacer(0);
        // The switch name joins "enableHUD" with the kind's name, for example "enableHUDVolume".
        row->addSubview(toggle(QStringLiteral("enableHUD") + name, kind.enabled));
        // The test shows that kind whatever its switch says; whether it is drawn is the root view's call.
        row->addSubview(testButton(QStringLiteral("test") + name, [test = kind.test, onTest] {
            // onTest may be empty, so it is called only when set. The test function itself was
            // copied into this closure, so the closure does not depend on the local table after
            // the constructor returns.
            if (onTest)
                onTest();
            // Each click draws a new level, so two tests in a row usually show different values.
            test(testLevel());
        }));
        rows << row;
    }
    auto* granular = new SettingsSection(QStringLiteral("Granular Control"), rows);
    granular->setObjectName(QStringLiteral("HUDSettingsView.granular"));
    addSubview(granular);
    // onRefresh runs this at once and again on every change, so the card appears and disappears
    // with the master switch.
    onRefresh([this, granular] { granular->setVisible(settings_.enableHUD()); });
}

double HUDSettingsView::testLevel()
{
    // generateDouble returns a value in [0, 1), so the result lies in [0.1, 0.9). For example, a
    // draw of 0.5 gives 0.1 + 0.4 = 0.5.
    return 0.1 + 0.8 * QRandomGenerator::global()->generateDouble();
}
