// The root view's handling of dropped files, copies to the pasteboard and
// photos from the mirror: each files into the box store.
#include "panel/NotchView.h"

#include "box/BoxManager.h"
#include "platform/ItemProvider.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

using ui::Animation;

namespace {
const Animation bounceSpring = Animation::spring(0.3, 0.5, 0);
} // namespace

bool NotchView::performDrop(const QList<std::shared_ptr<platform::ItemProvider>>& providers)
{
    loadUrls(providers, [alive = std::weak_ptr<bool>(alive_), this](const QList<QUrl>& urls) {
        if (const auto token = alive.lock(); !token || !*token)
            return;
        boxManager().addFiles(urls);
        const Animation a = Animation::standard();
        showBox.set(true, a);
        manualExpanded.set(true, a);
        // A turn later, once the box tab has opened; the files show as their copies land.
        nextTurn([this] { Q_EMIT dropFiled(); });
    });
    return true;
}

void NotchView::loadUrls(const QList<std::shared_ptr<platform::ItemProvider>>& providers,
    std::function<void(const QList<QUrl>&)> completion)
{
    platform::ItemProvider::loadFileUrls(providers, std::move(completion));
}

void NotchView::copyReaction()
{
    copyGraceTime.set(platform::get<platform::Scheduler>().now());
    rippleScale.set(1.0);
    rippleOpacity.set(0.9);
    // The ring must be drawn at these values before it fades: a fade set in
    // the same turn would be seen as one change from rest to rest.
    nextTurn([this] {
        const Animation fade = Animation::easeOut(0.6);
        rippleScale.set(1.25, fade);
        rippleOpacity.set(0.0, fade);
    });
    notchScale.set(1.05, bounceSpring);
    later(0.1, [this] { notchScale.set(1.0, bounceSpring); });

    const bool open = manualExpanded() || isHovering() || showBox() || showSettings() || showMirror() || showFullPlayer()
        || showClock();
    if (!open)
        return;
    const auto& pasteboard = platform::get<platform::Pasteboard>();
    const std::optional<QString> text = pasteboard.string();
    if (!text)
        return;
    // A password manager's copy is a secret: it never becomes a file in the box.
    if (pasteboard.isConcealed())
        return;
    openBoxTab(Animation::standard());
    boxManager().addText(*text);
}

void NotchView::photoCaptured(const QUrl& url)
{
    boxManager().addFiles({url});
    boxButtonScale.set(1.3, bounceSpring);
    later(0.15, [this] { boxButtonScale.set(1.0, bounceSpring); });
}
