/*
 * Builds a vertical stack whose top row has the close button on the left and the settings button
 * on the right, pushed apart by spacers. A trailing spacer below keeps that row at the top.
 * setShown fades the bar's opacity through an AnimatedValue and stops the buttons accepting mouse
 * clicks while the bar is hidden.
 */
#include "panel/TopButtonBar.h"

#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Symbol.h"

namespace {

ui::Button* barButton(const char* name, const char* symbol, QMarginsF padding, std::function<void()> action)
{
    auto* glyph = new ui::Symbol(QString::fromLatin1(symbol), ui::Font::system(9, ui::Font::Weight::bold),
        ui::colors::withOpacity(Qt::white, 0.5));
    auto* button = new ui::Button(glyph, std::move(action));
    button->setObjectName(QString::fromLatin1(name));
    button->setPadding(padding);
    return button;
}

} // namespace

TopButtonBar::TopButtonBar(std::function<void()> close, std::function<void()> settings, QGraphicsItem* parent)
    : ui::VStack(ui::Stack::defaultSpacing, Qt::AlignHCenter, parent),
      close_(barButton("TopButtonBar.close", "xmark", QMarginsF(15, 2, 0, 0), std::move(close))),
      settings_(barButton("TopButtonBar.settings", "gearshape.fill", QMarginsF(0, 2, 10, 0), std::move(settings))),
      opacity_(1, [this](double v) { setOpacity(v); })
{
    setObjectName(QStringLiteral("TopButtonBar"));
    auto* row = new ui::HStack(ui::Stack::defaultSpacing, Qt::AlignVCenter);
    row->addSubview(close_);
    row->addSpacer();
    row->addSpacer();
    row->addSubview(settings_);
    row->setFlexible(true, false);
    addSubview(row);
    addSpacer();
}

void TopButtonBar::setShown(bool shown, const ui::Animation& animation)
{
    // Setting the state it already has starts no new opacity change.
    if (shown_ == shown)
        return;
    shown_ = shown;
    opacity_.set(shown ? 1 : 0, animation);
    for (ui::Button* b : {close_, settings_})
        b->setAcceptedMouseButtons(shown ? Qt::LeftButton : Qt::NoButton);
}
