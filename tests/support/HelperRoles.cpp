#include "HelperRoles.h"

#include "TestProcess.h"

#include <QCoreApplication>
#include <QHash>

namespace testenv {

namespace {
const QString kFlag = QStringLiteral("--helper-role=");

QHash<QString, HelperRole::Body>& roles()
{
    static QHash<QString, HelperRole::Body> all;
    return all;
}
} // namespace

HelperRole::HelperRole(const char* name, Body body)
{
    roles().insert(QString::fromUtf8(name), std::move(body));
}

int runHelperRole(int argc, char** argv)
{
    if (argc < 2 || !QString::fromLocal8Bit(argv[1]).startsWith(kFlag))
        return -1;
    const QString name = QString::fromLocal8Bit(argv[1]).mid(kFlag.size());
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto role = roles().constFind(name);
    return role == roles().cend() ? 2 : (*role)(arguments);
}

std::unique_ptr<QProcess> startHelperRole(const QString& name, const QStringList& arguments)
{
    std::unique_ptr<QProcess> process = std::make_unique<TestProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationFilePath(), QStringList{kFlag + name} + arguments);
    return process;
}

} // namespace testenv
