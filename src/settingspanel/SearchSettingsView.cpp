/*
 * Builds the Search tab: three source switches, and a history row that opens a confirmation popup
 * over the page. The showingAlert_ flag blocks a second popup while one is up. The popup's buttons
 * reach back through a QPointer. Either answer closes the popup and clears the flag, and only
 * Clear then posts "ClearSearchHistory" to the platform's notification centre.
 */
#include "settingspanel/SearchSettingsView.h"

#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "settingspanel/SettingsDivider.h"
#include "settingspanel/SettingsRow.h"
#include "settingspanel/SettingsSection.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Popup.h"
#include "ui/Shadow.h"
#include "ui/Shape.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/ZStack.h"

using SM = SettingsManager;

namespace {

// Fixes the card's width. The message wraps at 260 minus the two 16-point side paddings, which is
// 228.
constexpr qreal alertWidth = 260;

// Both the text and the button take the offered width, so two of them side by side split the row
// evenly.
ui::Button* alertButton(const QString& name, const QString& title, QColor color, std::function<void()> action)
{
    auto* text = new ui::Text(title, ui::Font::system(13, ui::Font::Weight::medium), color);
    text->setFrame(std::nullopt, 24);
    text->setFlexible(true, false);
    auto* bezel = ui::Shape::roundedRectangle(6);
    bezel->setFill(ui::colors::withOpacity(Qt::white, 0.14));
    text->setBackground(bezel);
    auto* button = new ui::Button(text, std::move(action));
    button->setObjectName(name);
    button->setFlexible(true, false);
    return button;
}

} // namespace

SearchSettingsView::SearchSettingsView(SettingsManager& settingsManager, QGraphicsItem* parent)
    : SettingsPage(settingsManager, parent)
{
    setObjectName(QStringLiteral("SearchSettingsView"));
    addSubview(new SettingsSection(QStringLiteral("Sources"),
        {new SettingsRow(QStringLiteral("globe"), ui::colors::blue(), QStringLiteral("Google Search"),
             toggle(QStringLiteral("searchGoogle"), bind(&SM::searchGoogle, &SM::setSearchGoogle))),
            new SettingsDivider,
            new SettingsRow(QStringLiteral("folder.fill"), ui::colors::orange(), QStringLiteral("Local Files"),
                toggle(QStringLiteral("searchFiles"), bind(&SM::searchFiles, &SM::setSearchFiles))),
            new SettingsDivider,
            new SettingsRow(QStringLiteral("gear"), ui::colors::gray(), QStringLiteral("System Settings"),
                toggle(QStringLiteral("searchSystem"), bind(&SM::searchSystem, &SM::setSearchSystem)))}));

    // The history row is built by hand to give it a red tile of SettingsRow's tile size and a
    // trailing chevron. The whole row, flexible in width, is the button's face.
    auto* label = new ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter);
    label->setPadding(QMarginsF(12, 10, 12, 10));
    auto* tile = new ui::ZStack;
    tile->setFrame(SettingsRow::tileSide, SettingsRow::tileSide);
    auto* fill = ui::Shape::roundedRectangle(6);
    fill->setFill(ui::colors::withOpacity(ui::colors::red(), 0.8));
    tile->addSubview(fill);
    tile->addSubview(new ui::Symbol(QStringLiteral("trash.fill"), ui::Font::system(13, ui::Font::Weight::bold), Qt::white));
    label->addSubview(tile);
    label->addSubview(new ui::Text(QStringLiteral("Clear Search History"), ui::Font::system(13, ui::Font::Weight::medium),
        ui::colors::withOpacity(Qt::white, 0.9)));
    label->addSpacer();
    label->addSubview(new ui::Symbol(QStringLiteral("chevron.right"), ui::Font::system(12, ui::Font::Weight::bold),
        ui::colors::withOpacity(Qt::white, 0.3)));
    label->setFlexible(true, false);
    auto* clear = new ui::Button(label, [this] { askToClear(); });
    clear->setObjectName(QStringLiteral("clearSearchHistory"));
    clear->setFlexible(true, false);
    addSubview(new SettingsSection(QStringLiteral("History"), {clear}));
}

void SearchSettingsView::askToClear()
{
    // A second click while the popup is up does nothing.
    if (showingAlert_)
        return;
    // Set before the popup opens, and reset below if opening fails.
    showingAlert_ = true;

    auto* card = new ui::VStack(6, Qt::AlignHCenter);
    card->setObjectName(QStringLiteral("clearHistory"));
    card->setFrame(alertWidth, std::nullopt);
    card->setPadding(QMarginsF(16, 16, 16, 14));
    card->setAcceptedMouseButtons(Qt::LeftButton);
    auto* background = ui::Shape::roundedRectangle(12);
    background->setFill(QColor(44, 44, 46, 252));
    background->setStroke(ui::colors::withOpacity(Qt::white, 0.14), 0.5);
    background->setShadow(ui::Shadow(QColor(0, 0, 0, 120), 14, QPointF(0, 4)));
    card->setBackground(background);
    card->addSubview(new ui::Text(QStringLiteral("Clear History"), ui::Font::system(13, ui::Font::Weight::bold), Qt::white));
    auto* message = new ui::Text(QStringLiteral("Are you sure you want to clear your search history?"), ui::Font::system(11),
        ui::colors::withOpacity(Qt::white, 0.85));
    message->setLineLimit(3);
    // Wraps at 228 points, at most three lines, each line centred.
    message->setWrapWidth(alertWidth - 32);
    message->setMultilineAlignment(Qt::AlignHCenter);
    card->addSubview(message);
    auto* buttons = new ui::HStack(8, Qt::AlignVCenter);
    buttons->setPadding(QMarginsF(0, 8, 0, 0));
    buttons->setFlexible(true, false);
    // The alert lives over the whole settings page and may outlast this tab.
    QPointer<SearchSettingsView> self(this);
    // Each answer checks the pointer first, so a click after this tab is gone does nothing.
    buttons->addSubview(alertButton(QStringLiteral("clearHistory.cancel"), QStringLiteral("Cancel"), Qt::white, [self] {
        if (self)
            self->cancelClear();
    }));
    buttons->addSubview(alertButton(QStringLiteral("clearHistory.clear"), QStringLiteral("Clear"), ui::colors::red(), [self] {
        if (self)
            self->confirmClear();
    }));
    card->addSubview(buttons);

    // Opens the card over this view with a 35% black backdrop. Open may return null; in that case
    // the flag is reset so the button can try again.
    alert_ = ui::Popup::open(this, card, {}, ui::colors::withOpacity(Qt::black, 0.35));
    if (!alert_) {
        showingAlert_ = false;
        return;
    }
    // A click beside the alert answers nothing and leaves it open, as alerts do.
    alert_->setDismissible(false);
}

// Closes the popup before posting. The notification carries only its name.
void SearchSettingsView::confirmClear()
{
    closeAlert();
    platform::get<platform::NotificationCenter>().post(QStringLiteral("ClearSearchHistory"));
}

void SearchSettingsView::cancelClear()
{
    closeAlert();
}

void SearchSettingsView::closeAlert()
{
    // Cleared first and unconditionally, so the button works again even when the popup is already
    // gone.
    showingAlert_ = false;
    // alert_ is a QPointer, so it reads as null once the popup has been destroyed, and close is
    // then skipped.
    if (alert_)
        alert_->close();
}
