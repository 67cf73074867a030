/*
 * Base of every settings tab: it collects refresh steps and reruns them, in order, whenever the
 * store or the defaults announce a change. Each control helper creates a control, sends its edits
 * to a binding's setter, and registers a step that reads the getter back into the control.
 */
#include "settingspanel/SettingsPage.h"

#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "settingspanel/TimerSettingRow.h"
#include "ui/Colors.h"
#include "ui/Picker.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/Toggle.h"

SettingsPage::SettingsPage(SettingsManager& settingsManager, QGraphicsItem* parent)
    : ui::VStack(20, Qt::AlignHCenter, parent), settings_(settingsManager)
{
    setFlexible(true, false);
    // Passing this as the context ends the connection when the page is destroyed.
    connect(&settings_, &SettingsManager::changed, this, &SettingsPage::refresh);
    // The preferences kept under their own names announce nothing on the store.
    connect(&platform::get<platform::Defaults>(), &platform::Defaults::valueChanged, this, &SettingsPage::refresh);
}

void SettingsPage::onRefresh(std::function<void()> step)
{
    // The step runs once right away, so a new control shows the store's value before any change
    // arrives.
    step();
    refreshSteps_.push_back(std::move(step));
}

void SettingsPage::refresh()
{
    ui::View::Batch batch;
    for (const auto& step : refreshSteps_)
        step();
}

ui::Toggle* SettingsPage::toggle(const QString& name, ui::Binding<bool> binding)
{
    auto* t = new ui::Toggle;
    t->setObjectName(name);
    // A toggle writes the store, the store announces the change, and the refresh step sets the
    // toggle back to the stored value.
    t->setOnChange([binding](bool on) { binding.set(on); });
    onRefresh([t, binding] { t->setOn(binding.get()); });
    return t;
}

ui::Picker* SettingsPage::picker(const QString& name, const QStringList& items, std::function<std::optional<int>()> selected,
    std::function<void(int)> select)
{
    auto* p = new ui::Picker;
    p->setObjectName(name);
    // 140 points wide, at the picker's standard height.
    p->setFrame(140, ui::Picker::height);
    p->setItems(items);
    p->setOnSelect(std::move(select));
    // selected may return nullopt when the stored value is not among the items; that is passed on
    // as is.
    onRefresh([p, selected = std::move(selected)] { p->setSelectedIndex(selected()); });
    return p;
}

TimerSettingRow* SettingsPage::timerRow(const QString& name, const QString& icon, QColor color, const QString& label,
    ui::Binding<double> binding)
{
    // The binding moves into the row, and the row refreshes itself through its own refresh method.
    auto* row = new TimerSettingRow(icon, color, label, std::move(binding));
    row->setObjectName(name);
    onRefresh([row] { row->refresh(); });
    return row;
}

ui::View* SettingsPage::label(const QString& icon, QColor color, const QString& title)
{
    auto* stack = new ui::HStack(6, Qt::AlignVCenter);
    stack->addSubview(new ui::Symbol(icon, ui::Font::system(13), color));
    stack->addSubview(new ui::Text(title, ui::Font::system(13), ui::colors::primary()));
    return stack;
}
