#pragma once

#include "settings/SettingsOptions.h"
#include "ui/Binding.h"
#include "ui/Button.h"
#include "ui/Stack.h"

#include <QColor>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ProfileEngine;
class SettingsManager;

namespace ui {
class ScrollView;
class Shape;
class Symbol;
class Text;
class Toggle;
} // namespace ui

// A title with a switch.
class ToggleRow : public ui::HStack {
    Q_OBJECT
public:
    ToggleRow(const QString& title, ui::Binding<bool> isOn, QGraphicsItem* parent = nullptr);

    // Shows the bound value again.
    void refresh();
    ui::Toggle* toggle() const { return toggle_; }

private:
    ui::Binding<bool> isOn_;
    ui::Toggle* toggle_ = nullptr;
};

// A profile tile: its icon over its title, lit while the profile is active.
class ProfileButton : public ui::Button {
    Q_OBJECT
public:
    ProfileButton(const QString& title, const QString& icon, bool isActive, std::function<void()> action,
        QGraphicsItem* parent = nullptr);

    void setActive(bool isActive);
    bool isActive() const { return isActive_; }

protected:
    QSizeF contentSize() const override;

private:
    ui::Symbol* icon_ = nullptr;
    ui::Text* title_ = nullptr;
    ui::Shape* fill_ = nullptr;
    ui::Shape* outline_ = nullptr;
    bool isActive_ = false;
};

// An icon with a text.
class StatusRow : public ui::HStack {
    Q_OBJECT
public:
    StatusRow(const QString& icon, const QString& text, QColor color, QGraphicsItem* parent = nullptr);
};

// The control center tab: the Default and Presentation tiles, the selected
// profile's switches and the demo button; onDismiss closes it.
class ControlCenterView : public ui::VStack {
    Q_OBJECT
public:
    ControlCenterView(SettingsManager& settingsManager, std::function<void()> onDismiss, QGraphicsItem* parent = nullptr);
    ~ControlCenterView() override;

    bool isApplying() const;
    const QStringList& corners() const;
    void applyProfile(settings::AppProfile profile);
    // What the options card shows now: the progress indicator or the switches.
    ui::View* options() const { return shown_; }
    // Everything below the header.
    ui::ScrollView* content() const { return scroll_; }
    // The height that shows all of it, whichever options the card holds.
    qreal fittingHeight() const { return fittingHeight_; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    enum class Options { none, progress, presentation, default_ };
    void refresh();
    void showOptions();
    // The card's content for a kind of options; its switches join rows_.
    ui::View* makeOptions(Options kind);
    void measure();
    ToggleRow* addToggle(ui::VStack* list, const QString& title, bool (SettingsManager::*get)() const,
        void (SettingsManager::*set)(bool), std::optional<settings::AppProfile> apply);
    void dismiss();
    void runDemo();

    SettingsManager& settingsManager_;
    std::function<void()> onDismiss_;
    std::shared_ptr<ProfileEngine> engine_;

    ui::ScrollView* scroll_ = nullptr;
    ProfileButton* defaultTile_ = nullptr;
    ProfileButton* presentationTile_ = nullptr;
    ui::Button* demo_ = nullptr;
    ui::View* header_ = nullptr;
    ui::VStack* card_ = nullptr;
    Options kind_ = Options::none;
    qreal fittingHeight_ = 0;
    ui::View* shown_ = nullptr;
    std::vector<ToggleRow*> rows_;
};
