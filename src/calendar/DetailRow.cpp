/*
 * Builds one row of a detail card from a blue symbol and a text. When the caller asks for a link,
 * the text becomes a button that opens it, but only if openableLink accepts the address; otherwise
 * the same text shows plainly. The text has no line limit, and its wrap width is set later through
 * setTextWidth by the card that holds the row.
 */
#include "calendar/DetailRow.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Symbol.h"
#include "ui/Text.h"

#include <QCursor>

DetailRow::DetailRow(const QString& icon, const QString& text, const ui::Font& font, bool isLink, QGraphicsItem* parent)
    : ui::HStack(10, Qt::AlignTop, parent)
{
    setObjectName(QStringLiteral("DetailRow"));

    auto* symbol = new ui::Symbol(icon, ui::Font::system(13), ui::colors::blue());
    symbol->setObjectName(QStringLiteral("DetailRow.icon"));
    symbol->setFrame(20, std::nullopt);
    addSubview(symbol);

    // link_ stays empty unless isLink is set and the text passes openableLink, so a refused
    // address is drawn grey-white with no button and no underline.
    if (isLink)
        link_ = openableLink(text);
    text_ = new ui::Text(text, font, link_ ? ui::colors::blue() : ui::colors::withOpacity(Qt::white, 0.9));
    text_->setObjectName(QStringLiteral("DetailRow.text"));
    text_->setLineLimit(0);
    if (link_) {
        text_->setUnderline(true);
        auto* button = new ui::Button(text_, [this] { openLink(); });
        button->setObjectName(QStringLiteral("DetailRow.link"));
        button->setCursor(Qt::PointingHandCursor);
        addSubview(button);
    } else {
        addSubview(text_);
    }
}

void DetailRow::setTextWidth(qreal width)
{
    // Clamped to at least 1 so that a card narrower than its padding and icon never hands the text
    // a zero or negative width.
    text_->setWrapWidth(std::max<qreal>(1, width));
}

void DetailRow::openLink() const
{
    if (link_)
        platform::get<platform::Workspace>().openUrl(*link_);
}

std::optional<QUrl> DetailRow::openableLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    // StrictMode makes malformed input fail here instead of being corrected into some other
    // address.
    if (!url.isValid())
        return std::nullopt;
    // The scheme is compared lower-cased, so "HTTPS" counts too. Mail needs a path (the address),
    // while web needs a host: "https:foo" has only a path and is refused.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
        return url;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return std::nullopt;
}
