#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace platform {

// $XDG_CONFIG_HOME, else ~/.config; read at every call so a changed environment is seen.
QString configHome();
// $XDG_DATA_HOME, else ~/.local/share.
QString dataHome();
// <temporary folder>/zorim-<uid>: the folder of this user's temporary files
// (make it with FileOperations::makePrivateFolder, which refuses a stranger's).
QString privateTemporaryFolder();

// A local file URL's path as the file system has it: the URL's escapes are
// the name's bytes, so a name that is not UTF-8 (caf%E9.txt) comes through.
QByteArray localPath(const QUrl& url);
// The file URL of a path's bytes; the same URL as QUrl::fromLocalFile for a
// path in UTF-8.
QUrl fileUrl(const QByteArray& path);

} // namespace platform
