#pragma once

#include "platform/Sounds.h"

#include <QHash>
#include <QObject>

namespace platform {

// Plays the alert sounds from the freedesktop sound theme through Qt
// Multimedia, each name mapped to the theme sound of the same character.
class FreedesktopSounds : public QObject, public Sounds {
    Q_OBJECT
public:
    explicit FreedesktopSounds(QObject* parent = nullptr);

    bool play(const QString& name) override;

    // The theme file for an alert name, or empty when there is none.
    static QString soundFile(const QString& name);
};

} // namespace platform
