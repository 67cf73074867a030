#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// What the box's rows show of their files that needs the disk: whether the
// file is a folder, and a small preview of an image file, decoded and scaled.
// Every look at a file (its kind, date and size, and its picture when those
// changed) happens on a thread of its own, never on the main thread: a file,
// or a link's target, may lie on a share that does not answer, and its row
// then shows without them. Previews are kept by path, modification time and
// size, so a changed file is decoded afresh.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    // The side of a preview in pixels (a 20-point square at twice the density).
    static constexpr int side = 40;
    // At most this many files are looked at a time, so a screenful of
    // photographs leaves the other cores to the panel and the desktop.
    static constexpr int decoders = 2;
    // A look that has not answered by then (a share that hangs) no longer
    // holds up the next file; it is left to go on by itself.
    static constexpr double answerSeconds = 5;

    enum class State { loading, image, none };
    struct Preview {
        State state = State::loading;
        QImage image;
        // Known once a look has answered; a link to a folder counts.
        bool folder = false;
    };

    static ThumbnailCache& shared();

    // What is known of the file now (the path as the file system has it);
    // each request looks at the file again, off the main thread, and says
    // loaded() when that changed what is known.
    Preview request(const QByteArray& path);
    // What is known of the file, without looking at it again.
    Preview known(const QByteArray& path) const;
    // The key of the file's content as it is now: its path, modification
    // time and size. It reads the disk: never on the main thread.
    static QString keyFor(const QByteArray& path);
    void clear();

Q_SIGNALS:
    // What is known of the file at the path has changed.
    void loaded(const QByteArray& path);

private:
    struct Known {
        Preview preview;
        QString key; // of the content the preview shows
    };
    struct Look;

    ThumbnailCache() = default;
    void startNext();
    void answered(const QByteArray& path, bool folder, const QString& key, std::optional<QImage> image, bool decoded);

    QCache<QByteArray, Known> known_{2000};
    QSet<QByteArray> looking_;
    // Waiting for a look, first come first served.
    QList<QByteArray> queue_;
    int running_ = 0;
    // Bumped by clear(), so looks from before it are not heard.
    int generation_ = 0;
};
