#pragma once

#include "box/BoxItem.h"
#include "platform/FileOperations.h"

#include <QList>
#include <QString>

namespace boxlisting {

struct Listing {
    QList<BoxItem> items;
    platform::FileResult error;
};

// The entries as file items, newest modification first.
QList<BoxItem> items(const QList<platform::FileEntry>& entries);
// The folder's visible entries as file items, newest modification first.
Listing list(const QString& folder, const platform::FileOperations& files);

} // namespace boxlisting
