#pragma once

#include "ui/View.h"

#include <functional>

namespace ui {
class Symbol;
class Text;
} // namespace ui

// The row of a text note: a one-line preview with its counts of characters,
// words and lines; a click copies the text (a green checkmark shows for 1.5
// seconds); the menu offers "Copy", "Clear Formatting" and "Remove".
class TextRowView : public ui::View {
    Q_OBJECT
public:
    TextRowView(const QString& content, std::function<void()> onRemove, std::function<void(const QString&)> onUpdate,
        QGraphicsItem* parent = nullptr);

    // The note's text changed (the same note, edited).
    void setContent(const QString& content);

    struct Counts {
        qsizetype characters = 0;
        qsizetype words = 0;
        qsizetype lines = 1;
        friend bool operator==(const Counts&, const Counts&) = default;
    };
    // Characters are user-perceived characters (a CR LF pair is one); words
    // are the pieces between white space; lines are the pieces between line
    // break characters, each cutting once (a CR LF pair cuts twice).
    static Counts counts(const QString& text);
    // "11C 2W 1L"
    static QString countsLine(const Counts& counts);
    // Line feeds become spaces, then white space and line breaks are trimmed from both ends.
    static QString clearFormatting(const QString& text);
    // The one-line preview: line feeds become spaces.
    static QString preview(const QString& text);

    void copyToClipboard();
    bool justCopied() const { return justCopied_; }

private:
    void setJustCopied(bool value);
    void showCounts();

    QString content_;
    std::function<void()> onRemove_;
    std::function<void(const QString&)> onUpdate_;
    bool justCopied_ = false;
    ui::Symbol* icon_ = nullptr;
    ui::Text* preview_ = nullptr;
    ui::Text* counts_ = nullptr;
    quint64 countsRequest_ = 0;
};
