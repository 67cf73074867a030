#pragma once

#include "ui/Binding.h"

#include <QString>

#include <memory>
#include <optional>

class SpeechManager;

namespace panel {

// The search field's microphone: dictation into the field through the speech
// service. The running text follows what is heard after the text the field
// held at the click; the end leaves the final text there. A failure, or
// nothing heard, leaves the field as it was; an edit of the field meanwhile
// is the user's and is never written over.
class SearchDictation {
public:
    SearchDictation(SpeechManager& speech, ui::Binding<QString> text);
    ~SearchDictation();
    SearchDictation(const SearchDictation&) = delete;
    SearchDictation& operator=(const SearchDictation&) = delete;

    // A click on the microphone: starts listening, or ends it.
    void toggle();
    // The field lost the focus: no more text comes into it.
    void cancel();

    // The field's text followed by what was heard.
    static QString joined(const QString& before, const QString& heard);

private:
    struct Session {
        QString before;
        QString written;
    };
    void write(const QString& text);

    SpeechManager& speech_;
    ui::Binding<QString> text_;
    std::optional<Session> session_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

} // namespace panel
