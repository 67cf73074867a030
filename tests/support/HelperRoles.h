#pragma once

#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

// Roles a test program can be started in as a second process of its own, so
// a test can run real code against a real second party (another writer of
// the same file). Register a role at namespace scope:
//   static testenv::HelperRole writer("defaults-writer", [](const QStringList& args) { ...; return 0; });
namespace testenv {

class HelperRole {
public:
    using Body = std::function<int(const QStringList& arguments)>;
    HelperRole(const char* name, Body body);
};

// Runs the role the command line names ("--helper-role=<name>" then its
// arguments) and answers its exit code; -1 when none is named.
int runHelperRole(int argc, char** argv);
// Starts this very program in the role.
std::unique_ptr<QProcess> startHelperRole(const QString& name, const QStringList& arguments);

} // namespace testenv
