#include "platform/ItemProvider.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QMimeData>
#include <QUrl>

#include <atomic>

namespace platform {

namespace {
// Only local files are file URLs: a dragged web link is a URL too, but no file.
QList<QUrl> localFileUrls(const QMimeData& data)
{
    QList<QUrl> files;
    if (!data.hasUrls())
        return files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            files << url;
    }
    return files;
}
} // namespace

bool ItemProvider::offersFileUrls(const QMimeData& data)
{
    return !localFileUrls(data).isEmpty();
}

QList<std::shared_ptr<ItemProvider>> ItemProvider::fileUrlProviders(const QMimeData& data)
{
    QList<std::shared_ptr<ItemProvider>> providers;
    for (const QUrl& url : localFileUrls(data))
        providers << std::make_shared<DataItemProvider>(QHash<QString, QByteArray>{{fileUrlType, url.toEncoded()}});
    return providers;
}

void ItemProvider::loadFileUrls(const QList<std::shared_ptr<ItemProvider>>& providers,
    std::function<void(const QList<QUrl>&)> completion)
{
    // A dispatch group: every append is queued on the main queue before its
    // provider leaves, and the completion only after the last leave, so it sees them all.
    struct Group {
        std::atomic<int> pending{0};
        QList<QUrl> urls; // main queue only
        std::function<void(const QList<QUrl>&)> completion;
    };
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    std::shared_ptr<Scheduler> queue = shared<Scheduler>();
    group->pending = static_cast<int>(providers.size()) + 1;
    const auto leave = [group, queue] {
        if (--group->pending == 0)
            queue->async([group] { group->completion(group->urls); });
    };
    for (const auto& provider : providers) {
        provider->loadDataRepresentation(fileUrlType, [group, leave, queue](std::optional<QByteArray> data, std::optional<QString>) {
            if (data) {
                const QString text = QString::fromUtf8(*data);
                // Bad UTF-8 and text that is no URL are left out without a word.
                const QUrl url(text, QUrl::StrictMode);
                if (!text.contains(QChar::ReplacementCharacter) && url.isValid())
                    queue->async([group, url] { group->urls.append(url); });
            }
            leave();
        });
    }
    leave();
}

void DataItemProvider::loadDataRepresentation(const QString& type, LoadCompletion completion)
{
    std::optional<QByteArray> data;
    if (representations_.contains(type))
        data = representations_.value(type);
    get<Scheduler>().background([data = std::move(data), completion = std::move(completion)] {
        if (data)
            completion(data, std::nullopt);
        else
            completion(std::nullopt, QStringLiteral("No item of that type"));
    });
}

} // namespace platform
