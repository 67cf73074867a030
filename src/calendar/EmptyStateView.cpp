/*
 * Stacks the empty-state message over a smaller, fainter hint, with a zero spacer beneath them.
 * The hint starts with a wrap width no panel reaches, so it breaks only at its own line feed until
 * setWidth narrows it to the room given.
 */
#include "calendar/EmptyStateView.h"

#include "platform/Paths.h"
#include "ui/Colors.h"
#include "ui/Text.h"

#include <QDir>

using ui::colors::withOpacity;

EmptyStateView::EmptyStateView(const QString& message, QGraphicsItem* parent) : ui::VStack(6, Qt::AlignHCenter, parent)
{
    setObjectName(QStringLiteral("EmptyStateView"));
    setPadding(QMarginsF(0, 20, 0, 0));

    auto* text = new ui::Text(message, ui::Font::system(11), withOpacity(Qt::white, 0.3));
    text->setObjectName(QStringLiteral("EmptyStateView.message"));
    addSubview(text);

    hint_ = new ui::Text(hint(), ui::Font::system(9), withOpacity(Qt::white, 0.2));
    hint_->setObjectName(QStringLiteral("EmptyStateView.hint"));
    hint_->setLineLimit(0);
    hint_->setWrapWidth(1e6);
    hint_->setMultilineAlignment(Qt::AlignHCenter);
    hint_->setPadding(QMarginsF(10, 0, 10, 0));
    addSubview(hint_);

    // The spacer takes the spare height, which keeps both texts at the top.
    addSpacer(0);
}

QString EmptyStateView::hint()
{
    // The two places the calendar store reads: the desktop's calendar service
    // and the calendars folder, named as the user would type it.
    QString folder = platform::dataHome() + QStringLiteral("/calendars");
    const QString home = QDir::homePath();
    // The trailing slash keeps a sibling such as "/home/ab" from matching the home "/home/a". With
    // that home, "/home/a/x/calendars" becomes "~/x/calendars".
    if (folder.startsWith(home + QLatin1Char('/')))
        folder = QStringLiteral("~") + folder.mid(home.size());
    return QStringLiteral("Syncs with desktop calendars\nand ") + folder;
}

void EmptyStateView::setWidth(qreal width)
{
    // Takes away the hint's 10 points of padding on each side; the result never drops below 1.
    hint_->setWrapWidth(std::max<qreal>(1, width - 20));
}
