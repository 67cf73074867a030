#include "box/TextRowView.h"

#include "box/BoxRowParts.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/TapArea.h"
#include "ui/Text.h"

#include <QPointer>
#include <QTextBoundaryFinder>

namespace {

// A preview shows one line of some fifty characters; laying out more is waste.
constexpr qsizetype kPreviewCharacters = 400;
// Texts this long are counted on a worker, so a huge note never stalls the panel.
constexpr qsizetype kCountInBackground = 64 * 1024;

bool breaksLine(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The white space and line breaks trimmed from the ends of a cleared text.
bool trimmed(QChar c)
{
    return c.category() == QChar::Separator_Space || c == QLatin1Char('\t') || breaksLine(c);
}

} // namespace

TextRowView::TextRowView(const QString& content, std::function<void()> onRemove,
    std::function<void(const QString&)> onUpdate, QGraphicsItem* parent)
    : ui::View(parent), onRemove_(std::move(onRemove)), onUpdate_(std::move(onUpdate))
{
    setObjectName(QStringLiteral("TextRowView"));
    setFlexible(true, false);

    icon_ = new ui::Symbol(QStringLiteral("doc.text.fill"), ui::Font::system(14), boxrow::white(0.6));
    icon_->setObjectName(QStringLiteral("copyIcon"));
    preview_ = new ui::Text(QString(), ui::Font::system(11), boxrow::white(0.9));
    preview_->setObjectName(QStringLiteral("preview"));
    counts_ = new ui::Text(QString(), ui::Font::system(9), ui::colors::gray());
    counts_->setObjectName(QStringLiteral("counts"));
    auto* texts = new ui::VStack(2, Qt::AlignLeft);
    texts->setPadding(QMarginsF(4, 0, 0, 0));
    texts->addSubview(preview_);
    texts->addSubview(counts_);

    auto* copyContent = new ui::HStack;
    copyContent->setFlexible(true, false);
    copyContent->addSubview(icon_);
    copyContent->addSubview(texts);
    copyContent->addSpacer();
    auto* copyArea = new ui::TapArea;
    copyArea->setObjectName(QStringLiteral("copyArea"));
    copyArea->setFlexible(true, false);
    copyArea->setCompressible(true);
    copyArea->addSubview(copyContent);
    copyArea->setOnTap([this] { copyToClipboard(); });

    QPointer<TextRowView> self(this);
    auto* menu = boxrow::menuButton([self, remove = onRemove_, update = onUpdate_] {
        const QString content = self ? self->content_ : QString();
        return std::vector<ui::MenuItem>{
            {QStringLiteral("Copy"), {}, [self] {
                 if (self)
                     self->copyToClipboard();
             }},
            {QStringLiteral("Clear Formatting"), {}, [update, content] { update(clearFormatting(content)); }},
            {QStringLiteral("Remove"), {}, remove},
        };
    });
    auto* row = new ui::HStack(0);
    row->addSubview(copyArea);
    row->addSubview(menu);
    row->addSubview(boxrow::removeButton([this] {
        const auto remove = onRemove_;
        remove();
    }));
    addSubview(boxrow::frame(row, boxrow::white(0.05)));
    setContent(content);
}

void TextRowView::setContent(const QString& content)
{
    content_ = content;
    preview_->setText(preview(content_.left(kPreviewCharacters)));
    showCounts();
}

void TextRowView::showCounts()
{
    const quint64 request = ++countsRequest_;
    if (content_.size() < kCountInBackground) {
        counts_->setText(countsLine(counts(content_)));
        return;
    }
    counts_->setText(QString());
    std::shared_ptr<platform::Scheduler> scheduler = platform::shared<platform::Scheduler>();
    scheduler->background([scheduler, self = QPointer<TextRowView>(this), request, content = content_] {
        const QString line = countsLine(counts(content));
        scheduler->async([self, request, line] {
            if (self && self->countsRequest_ == request)
                self->counts_->setText(line);
        });
    });
}

TextRowView::Counts TextRowView::counts(const QString& text)
{
    Counts result;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    while (graphemes.toNextBoundary() > 0)
        ++result.characters;
    bool inWord = false;
    for (const QChar c : text) {
        // Every character with the White_Space property lies in the basic plane.
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++result.words;
        inWord = !space;
        if (breaksLine(c))
            ++result.lines;
    }
    return result;
}

QString TextRowView::countsLine(const Counts& counts)
{
    return QStringLiteral("%1C %2W %3L").arg(counts.characters).arg(counts.words).arg(counts.lines);
}

QString TextRowView::clearFormatting(const QString& text)
{
    QString cleared = text;
    cleared.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qsizetype begin = 0;
    qsizetype end = cleared.size();
    while (begin < end && trimmed(cleared.at(begin)))
        ++begin;
    while (end > begin && trimmed(cleared.at(end - 1)))
        --end;
    return cleared.mid(begin, end - begin);
}

QString TextRowView::preview(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

void TextRowView::copyToClipboard()
{
    platform::get<platform::Pasteboard>().writeString(content_);
    setJustCopied(true);
    // Each copy schedules its own reset; none is ever cancelled.
    platform::get<platform::Scheduler>().after(1.5, [self = QPointer<TextRowView>(this)] {
        if (self)
            self->setJustCopied(false);
    });
}

void TextRowView::setJustCopied(bool value)
{
    justCopied_ = value;
    icon_->setName(value ? QStringLiteral("checkmark") : QStringLiteral("doc.text.fill"));
    icon_->setColor(value ? ui::colors::green() : boxrow::white(0.6));
}
