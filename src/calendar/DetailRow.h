#pragma once

#include "ui/Font.h"
#include "ui/Stack.h"

#include <QUrl>

#include <optional>

namespace ui {
class Button;
class Text;
}

// One line of a detail card: a blue symbol beside a text that wraps onto as
// many lines as it needs, or beside a link that opens with the desktop.
class DetailRow : public ui::HStack {
    Q_OBJECT
public:
    DetailRow(const QString& icon, const QString& text, const ui::Font& font = ui::Font::system(13), bool isLink = false,
        QGraphicsItem* parent = nullptr);

    // The width the text wraps within.
    void setTextWidth(qreal width);
    // The address a click opens, when the row shows a link.
    std::optional<QUrl> link() const { return link_; }
    void openLink() const;

    // Calendar items come from other people: only web and mail addresses
    // may be opened by a click, never a local file or a program's scheme.
    static std::optional<QUrl> openableLink(const QString& text);

private:
    ui::Text* text_ = nullptr;
    std::optional<QUrl> link_;
};
