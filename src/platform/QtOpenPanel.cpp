#include "platform/QtOpenPanel.h"

#include <QFileDialog>
#include <QStandardPaths>

#include <memory>

namespace platform {

void QtOpenPanel::chooseFolder(std::function<void(std::optional<QString>)> completion)
{
    auto* dialog = new QFileDialog(nullptr, QString(), QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // One answer however the dialog ends.
    auto answer = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(completion));
    const auto reply = [answer](std::optional<QString> folder) {
        if (!*answer)
            return;
        auto done = std::move(*answer);
        *answer = {};
        done(std::move(folder));
    };
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [reply](const QString& folder) {
        reply(folder.isEmpty() ? std::nullopt : std::optional<QString>(folder));
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [reply] { reply(std::nullopt); });
    QObject::connect(dialog, &QObject::destroyed, [reply] { reply(std::nullopt); });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace platform
