#include "calendar/EmptyStateView.h"

#include "ui/Colors.h"
#include "ui/Text.h"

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

    addSpacer(0);
}

const QString& EmptyStateView::hint()
{
    static const QString text = QStringLiteral("Syncs with macOS Apps.\nManage accounts in System Settings.");
    return text;
}

void EmptyStateView::setWidth(qreal width)
{
    hint_->setWrapWidth(std::max<qreal>(1, width - 20));
}
