#include "box/BoxListing.h"

#include "platform/Paths.h"

#include <algorithm>
#include <limits>

namespace boxlisting {

QList<BoxItem> items(const QList<platform::FileEntry>& entries)
{
    // Undated entries sort after every dated one; equal dates by name, so the
    // order does not change from one listing to the next.
    struct Key {
        qint64 modified;
        qsizetype index;
    };
    QList<Key> keys;
    keys.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto& modified = entries[i].modified;
        keys.append({modified ? modified->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i});
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return entries[a.index].name < entries[b.index].name;
    });
    QList<BoxItem> result;
    result.reserve(keys.size());
    for (const Key& key : keys)
        result.append(BoxItem::file(platform::fileUrl(entries[key.index].rawPath)));
    return result;
}

Listing list(const QString& folder, const platform::FileOperations& files)
{
    const platform::FileListing listing = files.list(folder);
    if (listing.error)
        return {{}, listing.error};
    return {items(listing.entries), std::nullopt};
}

} // namespace boxlisting
