#pragma once

#include "platform/Trash.h"

#include <QDateTime>

namespace platform {

// The freedesktop.org Trash: the home Trash under $XDG_DATA_HOME/Trash for
// entries on its volume, the volume's own Trash folder for the others. The
// info record is made first (so a name in files/ is never taken twice), with
// the original path percent-encoded byte by byte and the deletion date in
// local time; the entry itself is then renamed in, never followed or copied.
class FreedesktopTrash : public Trash {
public:
    std::optional<QString> moveToTrash(const QByteArray& path) override;

    // The info record's text for an entry trashed from the path at the time.
    static QByteArray infoRecord(const QByteArray& path, const QDateTime& deleted);
};

} // namespace platform
