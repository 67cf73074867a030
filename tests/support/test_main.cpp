#include "HelperRoles.h"
#include "TestPlatform.h"
#include "TestProcess.h"

#include <QApplication>
#include <QCursor>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// Removed by bytes: the toolkit cannot remove a file whose name is not UTF-8,
// and the tests make some.
int cleanedUp(const QByteArray& root, int code)
{
    testenv::endChildProcesses();
    std::error_code ignored;
    std::filesystem::remove_all(root.toStdString(), ignored);
    return code;
}

// Fresh fakes before every test, so no test sees another's state.
class FreshPlatform : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        testenv::installFakes();
        // A widget's test mouse moves the toolkit's pointer, which the next
        // test's window would find resting on it.
        QCursor::setPos(-1000, -1000);
    }
};
} // namespace

int main(int argc, char** argv)
{
    testenv::adoptOrphans();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing a test does may touch the real home folder.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zorim-test-XXXXXX"));
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_RUNTIME_DIR", root + "/run");
    QDir().mkpath(QString::fromUtf8(root + "/run"));
    // The temporary files of this program and of the programs its tests start
    // go with this folder: a death test's child ends with _Exit and removes nothing.
    QDir().mkpath(QString::fromUtf8(root + "/tmp"));
    qputenv("TMPDIR", root + "/tmp");
    QFile::setPermissions(QString::fromUtf8(root + "/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QApplication app(argc, argv);
    // Started as a second process by a test of its own.
    testenv::installFakes();
    if (const int code = testenv::runHelperRole(argc, argv); code >= 0)
        return cleanedUp(root, code);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatform);
    testenv::installFakes();
    return cleanedUp(root, RUN_ALL_TESTS());
}
