#include "TestProcess.h"

#include <QDir>
#include <QFile>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

TestProcess::TestProcess()
{
    const pid_t parent = ::getpid();
    setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program may have ended before the line above took hold.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

namespace testenv {

namespace {
QList<pid_t> childProcesses()
{
    const pid_t self = ::getpid();
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == self)
            children << pid;
    }
    return children;
}
} // namespace

void adoptOrphans()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void endChildProcesses()
{
    // A child's own children come to this program when it goes: end them too.
    for (int round = 0; round < 20; ++round) {
        const QList<pid_t> children = childProcesses();
        if (children.isEmpty())
            return;
        for (const pid_t child : children)
            ::kill(child, SIGKILL);
        for (const pid_t child : children)
            ::waitpid(child, nullptr, 0);
    }
}

} // namespace testenv
