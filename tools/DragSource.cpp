// A file manager's window in miniature, for checking drops on a real
// display: a press on it drags one file, offering the actions given and
// proposing one of them, as a file manager proposes Move within one disk.
// It prints "ready" once on screen; once the drop is answered it prints the
// answer and, told Move, deletes the file as a file manager does; it stays
// open afterwards. The file is a path, or a file URI whose escapes stand for
// the name's bytes (file:///tmp/caf%E9.txt, a name in Latin-1): a file
// manager offers a name that is not UTF-8 so, and a command line carries it
// so intact.
//   zorim_drag_source FILE [--actions copy,move,link] [--propose move] [--at X,Y]
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

namespace {

Qt::DropAction action(const QString& name)
{
    if (name == QLatin1String("move"))
        return Qt::MoveAction;
    if (name == QLatin1String("link"))
        return Qt::LinkAction;
    return Qt::CopyAction;
}

const char* name(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "Copy";
    case Qt::MoveAction:
        return "Move";
    case Qt::LinkAction:
        return "Link";
    default:
        return "Ignore";
    }
}

// The file's path as bytes, and the URI that offers it.
struct DraggedFile {
    QByteArray path;
    QByteArray uri;
};

DraggedFile draggedFile(const QByteArray& given)
{
    DraggedFile file;
    if (given.startsWith("file://")) {
        file.uri = given;
        file.path = QByteArray::fromPercentEncoding(given.mid(7));
        return file;
    }
    file.path = given;
    if (!file.path.startsWith('/')) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            file.path = QByteArray(cwd) + '/' + file.path;
    }
    file.uri = "file://" + file.path.toPercentEncoding("/");
    return file;
}

class Source : public QWidget {
public:
    Source(DraggedFile file, Qt::DropActions actions, Qt::DropAction proposed)
        : file_(std::move(file)), actions_(actions), proposed_(proposed)
    {
        setWindowTitle(QStringLiteral("Drag source"));
        resize(220, 90);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!shown_) {
            shown_ = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        QPainter p(this);
        p.fillRect(rect(), QColor(0xf4, 0xf4, 0xf4));
        p.setPen(Qt::black);
        const QString state = ::access(file_.path.constData(), F_OK) == 0 ? QStringLiteral("present") : QStringLiteral("gone");
        const QByteArray name = file_.path.mid(file_.path.lastIndexOf('/') + 1);
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            QString::fromUtf8(name) + QStringLiteral("\n(") + state + QStringLiteral(")\nlast answer: ")
                + QString::fromLatin1(answer_));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* data = new QMimeData;
        // The URI's bytes as they are: a round trip through text would lose a name that is not UTF-8.
        data->setData(QStringLiteral("text/uri-list"), file_.uri + "\r\n");
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        answer_ = name(drag->exec(actions_, proposed_));
        std::printf("drop answered: %s\n", answer_);
        std::fflush(stdout);
        if (QString::fromLatin1(answer_) == QLatin1String("Move"))
            ::unlink(file_.path.constData());
        update();
    }

private:
    DraggedFile file_;
    Qt::DropActions actions_;
    Qt::DropAction proposed_;
    const char* answer_ = "none";
    bool shown_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zorim_drag_source FILE [--actions copy,move,link] [--propose move] [--at X,Y]\n");
        return 2;
    }
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    Qt::DropAction proposed = Qt::MoveAction;
    QPoint at(40, 400);
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--actions")) {
            actions = {};
            for (const QString& a : args[i + 1].split(QLatin1Char(',')))
                actions |= action(a);
        } else if (args[i] == QLatin1String("--propose")) {
            proposed = action(args[i + 1]);
        } else if (args[i] == QLatin1String("--at")) {
            const QStringList xy = args[i + 1].split(QLatin1Char(','));
            at = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        }
    }
    // The path's own bytes: the arguments as text would have lost a name that is not UTF-8.
    Source source(draggedFile(QByteArray(argv[1])), actions, proposed);
    source.move(at);
    source.show();
    return QApplication::exec();
}
