#pragma once

#include "settings/SettingsManager.h"
#include "settingspanel/TimerSettingRow.h"
#include "ui/Binding.h"
#include "ui/Picker.h"
#include "ui/Stack.h"
#include "ui/Toggle.h"

#include <functional>
#include <type_traits>
#include <vector>

// What every settings tab shares: a column of cards 20 points apart whose
// controls are bound straight to the store. A control writes the store at
// once and keeps no copy; after every change the store announces (and every
// preference written under its own name) the page shows the store's values
// again, so a control always shows what the store holds.
class SettingsPage : public ui::VStack {
    Q_OBJECT
public:
    // Shows the store's values again.
    void refresh();
    SettingsManager& settings() const { return settings_; }

protected:
    explicit SettingsPage(SettingsManager& settingsManager, QGraphicsItem* parent = nullptr);

    // Two-way access to one preference through its getter and setter.
    template <class Get, class Set>
    auto bind(Get get, Set set)
    {
        using T = std::decay_t<std::invoke_result_t<Get, SettingsManager&>>;
        SettingsManager& s = settings_;
        return ui::Binding<T>([&s, get] { return (s.*get)(); }, [&s, set](T value) { (s.*set)(value); });
    }

    // Runs on every refresh, in the order added.
    void onRefresh(std::function<void()> step);

    // A check box bound to a switch preference, named after it.
    ui::Toggle* toggle(const QString& name, ui::Binding<bool> binding);
    // A picker of every case of an option type, 140 points wide.
    template <class T>
    ui::Picker* choicePicker(const QString& name, ui::Binding<T> binding);
    ui::Picker* picker(const QString& name, const QStringList& items, std::function<std::optional<int>()> selected,
        std::function<void(int)> select);
    TimerSettingRow* timerRow(const QString& name, const QString& icon, QColor color, const QString& label,
        ui::Binding<double> binding);
    // A title with a coloured symbol before it (the platform's default label).
    static ui::View* label(const QString& icon, QColor color, const QString& title);

    SettingsManager& settings_;

private:
    std::vector<std::function<void()>> refreshSteps_;
};

template <class T>
ui::Picker* SettingsPage::choicePicker(const QString& name, ui::Binding<T> binding)
{
    QStringList titles;
    const QList<T> cases = settings::allCases<T>();
    for (T value : cases)
        titles << settings::rawValue(value);
    return picker(
        name, titles, [binding, cases]() -> std::optional<int> {
            const qsizetype i = cases.indexOf(binding.get());
            return i < 0 ? std::nullopt : std::optional<int>(static_cast<int>(i));
        },
        [binding, cases](int index) { binding.set(cases.at(index)); });
}
