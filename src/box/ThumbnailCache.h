#pragma once

#include <QCache>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QList>
#include <QString>

#include <utility>

// Small previews of the box's image files, decoded on worker threads,
// scaled, and kept by path and modification time, so a row never reads a
// file on the main thread and a changed file is decoded afresh.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    // The side of a preview in pixels (a 20-point square at twice the density).
    static constexpr int side = 40;

    enum class State { loading, image, none };
    struct Preview {
        State state = State::loading;
        QImage image;
    };

    // At most this many files are decoded at a time, so a screenful of
    // photographs leaves the other cores to the panel and the desktop.
    static constexpr int decoders = 2;

    static ThumbnailCache& shared();

    // What is known of the file now; a first request starts the decoding.
    Preview request(const QString& path);
    // The key a request for the file uses now (its path and modification time).
    static QString keyFor(const QString& path);
    void clear();

Q_SIGNALS:
    // The preview of the key has arrived.
    void loaded(const QString& key);

private:
    ThumbnailCache() = default;
    void startNext();

    QCache<QString, Preview> previews_{2000};
    QSet<QString> loading_;
    // Waiting to be decoded, first come first served: key and path.
    QList<std::pair<QString, QString>> queue_;
    int running_ = 0;
};
