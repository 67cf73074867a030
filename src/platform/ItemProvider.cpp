#include "platform/ItemProvider.h"

#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <QMimeData>
#include <QUrl>

namespace platform {

bool ItemProvider::offersFileUrls(const QMimeData& data)
{
    return data.hasFormat(QStringLiteral("text/uri-list"));
}

QList<std::shared_ptr<ItemProvider>> ItemProvider::fileUrlProviders(const QMimeData& data)
{
    QList<std::shared_ptr<ItemProvider>> providers;
    if (!offersFileUrls(data))
        return providers;
    for (const QUrl& url : data.urls())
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
