#include "platform/MusicScripts.h"

namespace platform::scripts {

// The texts exactly as the system sends them; every byte counts.

const QString& nowPlayingProbe()
{
    static const QString text = QStringLiteral(R"(-- 1. Check Apple Music
if application "Music" is running then
    tell application "Music"
        if player state is playing or player state is paused then
            try
                set pState to "stopped"
                if player state is playing then set pState to "playing"
                if player state is paused then set pState to "paused"
                
                return {name of current track, artist of current track, pState, player position, duration of current track, id of current track, loved of current track, "Music"}
            end try
        end if
    end tell
end if

-- 2. Check Spotify
if application "Spotify" is running then
    tell application "Spotify"
        if player state is playing or player state is paused then
            try
                set pState to "stopped"
                if player state is playing then set pState to "playing"
                if player state is paused then set pState to "paused"
                
                return {name of current track, artist of current track, pState, player position, duration of current track, id of current track, false, "Spotify"}
            end try
        end if
    end tell
end if

-- 3. Check Chrome (YouTube/Web)
if application "Google Chrome" is running then
    tell application "Google Chrome"
        try
            set foundTitle to ""
            repeat with w in every window
                try
                    set tTitle to title of active tab of w
                    if (tTitle contains "YouTube") or (tTitle contains "Spotify") or (tTitle contains "SoundCloud") or (tTitle contains "Netflix") or (tTitle contains "Twitch") or (tTitle contains "Vimeo") then
                        set foundTitle to tTitle
                        exit repeat
                    end if
                end try
            end repeat
            
            if foundTitle is not "" then
                 return {foundTitle, "Chrome", "playing", 0, 1, 0, false, "Chrome"}
            end if
        end try
    end tell
end if

-- 4. Check Safari (YouTube/Web)
if application "Safari" is running then
    tell application "Safari"
        try
            set foundTitle to ""
            repeat with w in every window
                try
                    set tTitle to name of current tab of w
                    if (tTitle contains "YouTube") or (tTitle contains "Spotify") or (tTitle contains "SoundCloud") or (tTitle contains "Netflix") or (tTitle contains "Twitch") or (tTitle contains "Vimeo") then
                        set foundTitle to tTitle
                        exit repeat
                    end if
                end try
            end repeat
            
            if foundTitle is not "" then
                 return {foundTitle, "Safari", "playing", 0, 1, 0, false, "Safari"}
            end if
        end try
    end tell
end if

-- 5. Check Arc (YouTube/Web)
if application "Arc" is running then
    tell application "Arc"
        try
            set foundTitle to ""
            repeat with w in every window
                try
                    set tTitle to title of active tab of w
                    if (tTitle contains "YouTube") or (tTitle contains "Spotify") or (tTitle contains "SoundCloud") or (tTitle contains "Netflix") or (tTitle contains "Twitch") or (tTitle contains "Vimeo") then
                        set foundTitle to tTitle
                        exit repeat
                    end if
                end try
            end repeat
            
            if foundTitle is not "" then
                 return {foundTitle, "Arc", "playing", 0, 1, 0, false, "Arc"}
            end if
        end try
    end tell
end if

return {"", "", "stopped", 0, 0, 0, false, ""})");
    return text;
}

const QString& artwork()
{
    static const QString text = QStringLiteral(R"(if application "Music" is running then
    tell application "Music"
        try
            return data of artwork 1 of current track
        on error
            return ""
        end try
    end tell
end if)");
    return text;
}

const QString& playPause()
{
    static const QString text = QStringLiteral(R"(tell application "Music" to playpause)");
    return text;
}

const QString& nextTrack()
{
    static const QString text = QStringLiteral(R"(tell application "Music" to next track)");
    return text;
}

const QString& previousTrack()
{
    static const QString text = QStringLiteral(R"(tell application "Music" to previous track)");
    return text;
}

const QString& seekHead()
{
    static const QString text = QStringLiteral(R"(tell application "Music" to set player position to )");
    return text;
}

const QString& revealTrack()
{
    static const QString text = QStringLiteral(R"(tell application "Music"
    activate
    try
        reveal current track
    on error
        -- In case of any error, just try activating
        activate
    end try
end tell)");
    return text;
}

const QString& revealAlbum()
{
    static const QString text = QStringLiteral(R"(tell application "Music"
    try
        set cAlbum to album of current track
        set cArtist to artist of current track
        
        -- Try to find a track in library to reveal context
        -- We use 'first track' which is standard
        set foundTracks to (every track of library playlist 1 whose album is cAlbum and artist is cArtist)
        
        if (count of foundTracks) > 0 then
            set foundTrack to item 1 of foundTracks
            reveal foundTrack
            activate
        else
            error "Track not found in library"
        end if
    on error errStr
        -- Fallback: just reveal the current track playing, better than nothing
        reveal current track
        activate
        return "Fallback used: " & errStr
    end try
end tell)");
    return text;
}

const QString& revealArtist()
{
    static const QString text = QStringLiteral(R"(tell application "Music"
    try
        set cArtist to artist of current track
        set foundTracks to (every track of library playlist 1 whose artist is cArtist)
        
        if (count of foundTracks) > 0 then
            set foundTrack to item 1 of foundTracks
            reveal foundTrack
            activate
        else
             error "Artist tracks not found in library"
        end if
    on error errStr
        reveal current track
        activate
        return "Fallback used: " & errStr
    end try
end tell)");
    return text;
}

const QString& addToLibrary()
{
    static const QString text = QStringLiteral(R"(tell application "Music"
    try
        duplicate current track to source "Library"
        return "Success"
    on error errStr
        try
             duplicate current track to library playlist 1
             return "Success Backup"
        on error errStr2
             return "Error: " & errStr & " | " & errStr2
        end try
    end try
end tell)");
    return text;
}

QString love(bool loved)
{
    static const QString head = QStringLiteral(R"(tell application "Music"
    try
        set loved of current track to )");
    static const QString tail = QStringLiteral(R"(
    on error errStr
        return "Error: " & errStr
    end try
end tell)");
    return head + (loved ? QStringLiteral("true") : QStringLiteral("false")) + tail;
}

} // namespace platform::scripts
