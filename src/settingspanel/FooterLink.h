#pragma once

#include "ui/Button.h"

#include <functional>
#include <optional>

// A small text link: it opens its web address, or runs its action when it
// has no usable address. The pointer turns into a pointing hand over it.
class FooterLink : public ui::Button {
    Q_OBJECT
public:
    explicit FooterLink(const QString& label, std::optional<QString> url = std::nullopt, std::function<void()> action = {},
        QGraphicsItem* parent = nullptr);

    const QString& text() const { return label_; }
    const std::optional<QString>& url() const { return url_; }
    // An address given but empty: the link is there but leads nowhere yet.
    bool isUnset() const { return url_ && url_->isEmpty(); }
    // A click.
    void follow();

private:
    QString label_;
    std::optional<QString> url_;
    std::function<void()> linkAction_;
};
