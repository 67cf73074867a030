#pragma once

#include "platform/FreedesktopTrash.h"

#include <QSet>
#include <QStringList>

// The real Trash (under the test's own data folder), with entries a test
// makes refuse to move.
class FakeTrash : public platform::FreedesktopTrash {
public:
    std::optional<QString> moveToTrash(const QByteArray& path) override;

    QSet<QString> refuseNames;
    QStringList moved; // names, in order
};
