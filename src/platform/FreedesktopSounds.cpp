#include "platform/FreedesktopSounds.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {
// "Glass" is the timer's chime, "Tink" the short tick of a saved photo.
const QHash<QString, QString>& themeNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("Glass"), QStringLiteral("complete")},
        {QStringLiteral("Tink"), QStringLiteral("dialog-information")},
    };
    return names;
}
} // namespace

FreedesktopSounds::FreedesktopSounds(QObject* parent) : QObject(parent) {}

QString FreedesktopSounds::soundFile(const QString& name)
{
    const QString theme = themeNames().value(name);
    if (theme.isEmpty())
        return {};
    for (const char* ext : {".oga", ".ogg", ".wav"}) {
        const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
            QStringLiteral("sounds/freedesktop/stereo/") + theme + QLatin1String(ext));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool FreedesktopSounds::play(const QString& name)
{
    const QString file = soundFile(name);
    if (file.isEmpty() || !QFileInfo(file).isReadable())
        return false;
    // A fresh player per sound, so repeats overlap instead of cutting each other off.
    auto* player = new QMediaPlayer(this);
    auto* output = new QAudioOutput(player);
    player->setAudioOutput(output);
    const auto finish = [player] { player->deleteLater(); };
    connect(player, &QMediaPlayer::mediaStatusChanged, player, [finish](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            finish();
    });
    connect(player, &QMediaPlayer::errorOccurred, player, finish);
    player->setSource(QUrl::fromLocalFile(file));
    player->play();
    return true;
}

} // namespace platform
