#pragma once

#include <QString>

// The script texts the now-playing service sends to the players. The service
// sends them and the desktop's script host recognises them, so both take them
// from here.
namespace platform::scripts {

const QString& nowPlayingProbe();
const QString& artwork();
const QString& playPause();
const QString& nextTrack();
const QString& previousTrack();
// Followed by the position in seconds.
const QString& seekHead();
QString love(bool loved);
const QString& revealTrack();
const QString& revealAlbum();
const QString& revealArtist();
const QString& addToLibrary();

} // namespace platform::scripts
