#include "settingspanel/FooterLink.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/Colors.h"
#include "ui/Text.h"

#include <QCursor>
#include <QUrl>

namespace {

// An absolute web address; anything else does not count as one.
std::optional<QUrl> webAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return std::nullopt;
    return url;
}

} // namespace

FooterLink::FooterLink(const QString& label, std::optional<QString> url, std::function<void()> action, QGraphicsItem* parent)
    : ui::Button(nullptr, {}, parent), label_(label), url_(std::move(url)), linkAction_(std::move(action))
{
    setObjectName(QStringLiteral("FooterLink.") + label);
    auto* text = new ui::Text(label, ui::Font::system(11, ui::Font::Weight::medium), ui::colors::withOpacity(Qt::white, 0.6));
    setLabel(text);
    setAction([this] { follow(); });
    // The view shows this item's cursor while the pointer is over it and the
    // previous one once it leaves; nothing is stacked.
    setCursor(Qt::PointingHandCursor);
    if (isUnset())
        setOpacity(0.5);
}

void FooterLink::follow()
{
    if (url_) {
        if (const auto address = webAddress(*url_)) {
            platform::get<platform::Workspace>().openUrl(*address);
            return;
        }
    }
    if (linkAction_) {
        const auto action = linkAction_;
        action();
        return;
    }
    if (url_)
        platform::log(QStringLiteral("FooterLink: no web address for ") + label_);
}
