#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace platform {

// One dragged item that offers its data under type identifiers
// ("public.file-url": the file URL as UTF-8 text) and loads it lazily.
class ItemProvider {
public:
    using LoadCompletion = std::function<void(std::optional<QByteArray> data, std::optional<QString> error)>;

    virtual ~ItemProvider() = default;
    virtual bool hasItemConformingTo(const QString& type) const = 0;
    // The completion runs once, on a thread of the provider's choosing.
    virtual void loadDataRepresentation(const QString& type, LoadCompletion completion) = 0;

    inline static const QString fileUrlType = QStringLiteral("public.file-url");

    // Whether a drop offers a local file's URL (in its text/uri-list).
    static bool offersFileUrls(const QMimeData& data);
    // One provider per local file URL of the drop, each offering it as a file URL.
    static QList<std::shared_ptr<ItemProvider>> fileUrlProviders(const QMimeData& data);
    // Asks every provider for its file URL; the completion runs once, on the
    // main thread, after the last has answered, with the URLs in the order
    // they arrived. Answers that are not UTF-8 text forming a URL are left out.
    static void loadFileUrls(const QList<std::shared_ptr<ItemProvider>>& providers,
        std::function<void(const QList<QUrl>&)> completion);
};

// Data already in memory, delivered from a worker thread.
class DataItemProvider : public ItemProvider {
public:
    explicit DataItemProvider(QHash<QString, QByteArray> representations) : representations_(std::move(representations)) {}

    bool hasItemConformingTo(const QString& type) const override { return representations_.contains(type); }
    void loadDataRepresentation(const QString& type, LoadCompletion completion) override;

private:
    QHash<QString, QByteArray> representations_;
};

} // namespace platform
