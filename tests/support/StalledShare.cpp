#include "StalledShare.h"

#include "TestPlatform.h"

#include <QCoreApplication>
#include <QTest>

StalledShare::StalledShare(const Options& options)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zorim_stalled_share");
    QStringList arguments{testenv::makeTempDir(QStringLiteral("share"))};
    for (const auto& [name, size] : options.files)
        arguments << QStringLiteral("--file") << QString::fromUtf8(name) + QLatin1Char(':') + QString::number(size);
    if (options.answerBytes >= 0)
        arguments << QStringLiteral("--answer-bytes") << QString::number(options.answerBytes);
    for (const qint64 thread : options.forbiddenThreads)
        arguments << QStringLiteral("--forbid") << QString::number(thread);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, arguments);
    if (!process_.waitForStarted(10000)) {
        unavailable_ = QStringLiteral("%1 did not start: %2").arg(program, process_.errorString());
        return;
    }
    if (!QTest::qWaitFor([&] { return printed().contains('\n'); }, 30000)) {
        unavailable_ = QStringLiteral("the share said nothing");
        return;
    }
    const QByteArray first = output_.left(output_.indexOf('\n'));
    if (first.startsWith("ready "))
        path_ = first.mid(6);
    else
        unavailable_ = QString::fromUtf8(first);
}

StalledShare::~StalledShare()
{
    end();
}

void StalledShare::hang()
{
    process_.write("hang\n");
    says("hanging");
}

void StalledShare::end()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.write("quit\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

bool StalledShare::says(const QByteArray& text, int ms)
{
    return QTest::qWaitFor([&] { return printed().contains(text); }, ms);
}

const QByteArray& StalledShare::printed()
{
    if (process_.state() != QProcess::NotRunning)
        process_.waitForReadyRead(0);
    output_ += process_.readAllStandardOutput();
    return output_;
}

QByteArray StalledShare::content(qint64 offset, qint64 size)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (offset + i) % 26);
    return bytes;
}
