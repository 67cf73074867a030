/*
 * Dictates into a bound text field. toggle either finishes a running field dictation or starts one
 * whose callback writes the heard text after the text the field held. A shared generation counter
 * goes up on each start and each cancel, so callbacks from an older session, or arriving after
 * destruction, do nothing. Session keeps the starting text and the last text written; a field that
 * differs from the written text means the user has edited it.
 */
#include "panel/SearchDictation.h"

#include "dictation/SpeechManager.h"

namespace panel {

SearchDictation::SearchDictation(SpeechManager& speech, ui::Binding<QString> text) : speech_(speech), text_(std::move(text)) {}

SearchDictation::~SearchDictation()
{
    cancel();
}

QString SearchDictation::joined(const QString& before, const QString& heard)
{
    if (heard.isEmpty())
        return before;
    // For example, ("foo", "bar") and ("foo ", "bar") both give "foo bar", and ("", "bar") gives
    // "bar".
    if (before.isEmpty() || before.back().isSpace())
        return before + heard;
    return before + QLatin1Char(' ') + heard;
}

void SearchDictation::toggle()
{
    if (speech_.isDictatingIntoField()) {
        speech_.finishFieldDictation();
        return;
    }
    const QString before = text_();
    session_ = Session{before, before};
    const int generation = ++*generation_;
    // The weak pointer fails to lock once this object and its counter are gone, so a late callback
    // never touches a destroyed object.
    const auto heard = [this, alive = std::weak_ptr<int>(generation_), generation](
                           SpeechManager::FieldEvent event, const QString& text) {
        const auto current = alive.lock();
        if (!current || *current != generation || !session_)
            return;
        if (text_() != session_->written) {
            // Typed into, cleared or submitted meanwhile: the field is the user's.
            session_.reset();
            speech_.cancelFieldDictation();
            return;
        }
        switch (event) {
        case SpeechManager::FieldEvent::running:
            write(joined(session_->before, text));
            break;
        case SpeechManager::FieldEvent::finished:
            write(joined(session_->before, text));
            session_.reset();
            break;
        case SpeechManager::FieldEvent::failed:
            write(session_->before);
            session_.reset();
            break;
        }
    };
    if (!speech_.startFieldDictation(heard))
        session_.reset();
}

void SearchDictation::cancel()
{
    if (!session_)
        return;
    session_.reset();
    ++*generation_;
    speech_.cancelFieldDictation();
}

void SearchDictation::write(const QString& text)
{
    session_->written = text;
    if (text_() != text)
        text_.set(text);
}

} // namespace panel
