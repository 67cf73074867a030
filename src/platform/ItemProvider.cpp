#include "platform/ItemProvider.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QMimeData>
#include <QUrl>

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
