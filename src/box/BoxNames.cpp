#include "box/BoxNames.h"

#include "platform/PosixPaths.h"

#include <QTextBoundaryFinder>
#include <QUtf8StringView>

#include <cerrno>

namespace boxnames {

namespace {

constexpr qsizetype kMaxNameBytes = 255;
constexpr qsizetype kMaxTitleBytes = 200;
constexpr int kTitleCharacters = 20;
constexpr int kMaxChoices = 10000;

// The longest run of whole characters from the start that fits in the bytes.
QString prefixWithin(const QString& text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (QStringView(text).left(next).toUtf8().size() > maxBytes)
            break;
        end = next;
    }
    return text.left(end);
}

// base + tail, the base shortened so the whole fits in a file name.
QString fitted(const QString& base, const QString& tail)
{
    const qsizetype room = kMaxNameBytes - tail.toUtf8().size();
    if (room <= 0)
        return base + tail;
    return prefixWithin(base, room) + tail;
}

QString extensionTail(const NameParts& parts)
{
    return parts.extension ? QLatin1Char('.') + *parts.extension : QString();
}

bool isUtf8(const QByteArray& name)
{
    return QUtf8StringView(name).isValidUtf8();
}

// A name that is not UTF-8: split before its last full stop and put back
// together around the tail, the base cut (before a byte that continues a
// character) so the whole fits in a file name.
QByteArray rawWithTail(const QByteArray& name, const std::function<QByteArray(const QByteArray& extension)>& tail)
{
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot <= 0 ? name : name.left(dot);
    const QByteArray end = tail(dot <= 0 ? QByteArray() : name.mid(dot));
    const qsizetype room = kMaxNameBytes - end.size();
    return (room > 0 ? platform::posix::cutBetweenCharacters(base, room) : base) + end;
}

} // namespace

QString folderName(const QString& groupName)
{
    QString name = groupName;
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QChar(0))
            c = QLatin1Char('-');
    }
    if (name.isEmpty())
        return QStringLiteral("Group");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.fill(QLatin1Char('_'));
    return prefixWithin(name, kMaxNameBytes);
}

NameParts split(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {fileName, std::nullopt};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

QString stampedName(const QString& fileName, qint64 seconds)
{
    const NameParts parts = split(fileName);
    return fitted(parts.base,
        QLatin1Char('_') + QString::number(seconds) + QLatin1Char('.') + parts.extension.value_or(QString()));
}

QString numberedName(const QString& fileName, int n)
{
    const NameParts parts = split(fileName);
    return fitted(parts.base, QLatin1Char(' ') + QString::number(n) + extensionTail(parts));
}

QByteArray stampedName(const QByteArray& fileName, qint64 seconds)
{
    if (isUtf8(fileName))
        return stampedName(QString::fromUtf8(fileName), seconds).toUtf8();
    return rawWithTail(fileName, [seconds](const QByteArray& extension) {
        // Without an extension the name still ends in a full stop, as in UTF-8.
        return '_' + QByteArray::number(seconds) + (extension.isEmpty() ? QByteArray(".") : extension);
    });
}

QByteArray numberedName(const QByteArray& fileName, int n)
{
    if (isUtf8(fileName))
        return numberedName(QString::fromUtf8(fileName), n).toUtf8();
    return rawWithTail(fileName, [n](const QByteArray& extension) { return ' ' + QByteArray::number(n) + extension; });
}

QString noteTitle(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < kTitleCharacters; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    QString title = text.left(end).trimmed();
    // A name that starts with a full stop is hidden: the note would never be
    // listed nor cleaned.
    while (title.startsWith(QLatin1Char('.')))
        title = title.mid(1).trimmed();
    title.replace(QLatin1Char('/'), QLatin1Char('-'));
    // A file name can hold neither, and an over-long one would lose the note.
    title.replace(QChar(u'\0'), QLatin1Char('-'));
    title = prefixWithin(title, kMaxTitleBytes);
    return title.isEmpty() ? QStringLiteral("Text Note") : title;
}

QString noteName(const QString& text, qint64 seconds)
{
    return noteTitle(text) + QLatin1Char(' ') + QString::number(seconds) + QStringLiteral(".txt");
}

Placement placeUnique(const QString& folder, const QString& name,
    const std::function<platform::FileResult(const QString& path)>& place)
{
    const RawPlacement raw = placeUnique(folder.toUtf8(), name.toUtf8(),
        [&](const QByteArray& path) { return place(QString::fromUtf8(path)); });
    return {QString::fromUtf8(raw.path), raw.error};
}

RawPlacement placeUnique(const QByteArray& folder, const QByteArray& name,
    const std::function<platform::FileResult(const QByteArray& path)>& place)
{
    const QByteArray prefix = folder + '/';
    RawPlacement placement;
    for (int n = 1; n <= kMaxChoices; ++n) {
        placement.path = prefix + (n == 1 ? name : numberedName(name, n));
        placement.error = place(placement.path);
        if (!placement.error || placement.error->code != EEXIST)
            break;
    }
    return placement;
}

RawPlacement placeFree(const QByteArray& folder, const QByteArray& name, qint64 seconds,
    const std::function<platform::FileResult(const QByteArray& path)>& place, bool ownTaken)
{
    if (!ownTaken) {
        RawPlacement own{folder + '/' + name, place(folder + '/' + name)};
        if (!own.error || own.error->code != EEXIST)
            return own;
    }
    return placeUnique(folder, stampedName(name, seconds), place);
}

} // namespace boxnames
