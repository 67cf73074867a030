#pragma once

#include "ui/Binding.h"
#include "ui/Stack.h"

#include <QStringList>

#include <functional>

class SettingsManager;
class HardwareMonitor;
namespace ui {
class Animation;
class Button;
class ScrollView;
}

// The settings tab: a header with "Done", a bar of seven tabs, and below a
// divider a scrolling column with the chosen tab's page and the info footer.
// It closes itself by writing false into the root view's flag ("Done", or a
// back swipe anywhere over it). Every opening starts on "Home".
class SettingsView : public ui::VStack {
    Q_OBJECT
public:
    // closeAnimated, when given, is the same flag written with the default
    // animation, as the back swipe closes the page. onTestHUD, when given,
    // runs before each HUD test, so the panel can show that HUD over the tab.
    SettingsView(ui::Binding<bool> showSettings, SettingsManager& settingsManager, HardwareMonitor& hardwareMonitor,
        QGraphicsItem* parent = nullptr, ui::Binding<bool> closeAnimated = {}, std::function<void()> onTestHUD = {});
    ~SettingsView() override;

    static const QStringList& tabs();
    // The symbol of a tab's button; "gear" for a name that is none of the tabs.
    static QString iconForTab(const QString& tab);

    const QString& selectedTab() const { return selectedTab_; }
    // What a tab button does: shows that tab's page, with the default animation.
    void selectTab(const QString& tab);
    // "Done": closes at once.
    void done();
    // A back swipe: closes with the default animation.
    void swipeBack();

    ui::View* page() const { return page_; }
    ui::ScrollView* content() const { return content_; }
    ui::Button* tabButton(const QString& tab) const;

private:
    ui::View* makePage(const QString& tab);
    void showPage(const ui::Animation& animation);

    ui::Binding<bool> showSettings_;
    ui::Binding<bool> closeAnimated_;
    SettingsManager& settingsManager_;
    HardwareMonitor& hardwareMonitor_;
    std::function<void()> onTestHUD_;
    QString selectedTab_ = QStringLiteral("Home");
    QList<ui::Button*> tabButtons_;
    ui::ScrollView* content_ = nullptr;
    ui::VStack* column_ = nullptr;
    ui::View* page_ = nullptr;
};
