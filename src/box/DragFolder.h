#pragma once

#include "platform/FileOperations.h"

#include <QList>
#include <QString>
#include <QUrl>

// The folders a group is dragged out as. They live under a root of this
// user's own (<temporary folder>/zorim-<uid>/drag, mode 0700), each in a
// folder of its own, so a group's name can never reach, replace or delete
// anything outside the root.
namespace dragfolder {

QString root();

struct Result {
    QString folder;
    platform::FileResult error;
};

// A fresh folder named after the group holding copies of its files, in
// order; earlier drag folders of the same name are removed first. The first
// copy that fails ends it (the copies made so far stay). Safe off the main thread.
Result build(const QString& groupName, const QList<QUrl>& files, platform::FileOperations& operations);

} // namespace dragfolder
