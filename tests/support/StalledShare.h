#pragma once

#include "TestProcess.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// A network share that stops answering, as one does whose server has gone:
// the zorim_stalled_share program of the build in a process of its own. Its
// files hold the letters a to z over and over. It answers until told to
// hang; a read past answerBytes of a file is never answered. Whoever waits
// on it gets an error once it ends (with the object).
class StalledShare {
public:
    struct Options {
        QList<std::pair<QByteArray, qint64>> files; // name, size
        qint64 answerBytes = -1; // -1: every read is answered
        // Threads (by id) whose every request fails at once, reported as
        // "forbidden ..." instead of waiting: a test learns that a thread
        // reached for the share without hanging in it.
        QList<qint64> forbiddenThreads;
    };

    explicit StalledShare(const Options& options);
    ~StalledShare();
    StalledShare(const StalledShare&) = delete;
    StalledShare& operator=(const StalledShare&) = delete;

    // Where this program sees the share; empty when it could not be mounted.
    const QByteArray& path() const { return path_; }
    QByteArray pathOf(const QByteArray& name) const { return path_ + '/' + name; }
    // Why it could not be mounted.
    const QString& unavailable() const { return unavailable_; }
    // From now on no request is answered.
    void hang();
    // Ends it; every request still waiting fails.
    void end();
    // Waits for a line of its report that holds the text ("request READ
    // stalled.bin tid 1234 held").
    bool says(const QByteArray& text, int ms = 30000);
    // Its report so far.
    const QByteArray& printed();

    // The bytes a file of the share holds there.
    static QByteArray content(qint64 offset, qint64 size);

private:
    TestProcess process_;
    QByteArray output_;
    QByteArray path_;
    QString unavailable_;
};
