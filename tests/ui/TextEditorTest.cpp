#include "FakePasteboard.h"
#include "TestPlatform.h"

#include "ui/TextEditor.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QTextCharFormat>

#include "Stage.h"

#include <gtest/gtest.h>

using testenv::Stage;

namespace {

// An editor of the given size, shown and focused on a stage.
ui::TextEditor* shownEditor(Stage& stage, const QString& text, QSizeF size = QSizeF(240, 120))
{
    auto* editor = new ui::TextEditor;
    editor->setFrame(size.width(), size.height());
    stage.scene.addItem(editor);
    editor->sizeToFit();
    editor->setText(text);
    editor->setFocused(true);
    return editor;
}

QImage frameOf(ui::TextEditor* editor)
{
    QImage image(editor->size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    editor->paint(&painter, nullptr, nullptr);
    return image;
}

} // namespace

TEST(TextEditor, KeysEditAcrossLinesAndUndoTakesTypingBackAsOne)
{
    struct Case {
        const char* what;
        std::function<void(QWidget*)> keys;
        QString expected;
    };
    const auto click = [](QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(w, key, mods); };
    const Case cases[] = {
        {"down, end, typed",
            [&](QWidget* w) {
                click(w, Qt::Key_Down);
                click(w, Qt::Key_End);
                QTest::keyClicks(w, "!");
            },
            "one\ntwo!\nthree"},
        {"backspace at a line's start joins it to the one before",
            [&](QWidget* w) {
                click(w, Qt::Key_Down);
                click(w, Qt::Key_Home);
                click(w, Qt::Key_Backspace);
            },
            "onetwo\nthree"},
        {"delete at a line's end joins the next",
            [&](QWidget* w) {
                click(w, Qt::Key_End);
                click(w, Qt::Key_Delete);
            },
            "onetwo\nthree"},
        {"a selection over two lines is replaced by what is typed",
            [&](QWidget* w) {
                click(w, Qt::Key_Right);
                click(w, Qt::Key_Down, Qt::ShiftModifier);
                QTest::keyClicks(w, "X");
            },
            "oXwo\nthree"},
        {"return splits a line",
            [&](QWidget* w) {
                click(w, Qt::Key_End, Qt::ControlModifier);
                click(w, Qt::Key_Left);
                click(w, Qt::Key_Return);
            },
            "one\ntwo\nthre\ne"},
        {"typing is undone at once, and redone",
            [&](QWidget* w) {
                QTest::keyClicks(w, "abc");
                click(w, Qt::Key_Z, Qt::ControlModifier);
                click(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                click(w, Qt::Key_Z, Qt::ControlModifier);
            },
            "one\ntwo\nthree"},
        {"select all and delete",
            [&](QWidget* w) {
                click(w, Qt::Key_A, Qt::ControlModifier);
                click(w, Qt::Key_Delete);
            },
            ""},
    };
    for (const Case& c : cases) {
        Stage stage;
        ui::TextEditor* editor = shownEditor(stage, QStringLiteral("one\ntwo\nthree"));
        QString reported;
        editor->setOnChange([&](const QString& text) { reported = text; });
        c.keys(stage.view.viewport());
        EXPECT_EQ(editor->text(), c.expected) << c.what;
        EXPECT_EQ(reported, c.expected) << c.what << ": every edit is reported whole";
    }
}

TEST(TextEditor, ALongTextIsLaidOutOnlyWhereShownAndEditsDrawAsTheSameTextFresh)
{
    // A log, and a line of 10,000 characters without a break among its lines.
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("line %1 of the log\n").arg(i);
    text.insert(text.size() / 2, QString(10000, QLatin1Char('w')));
    Stage stage(QSize(300, 200));
    ui::TextEditor* edited = shownEditor(stage, text);
    frameOf(edited);
    EXPECT_LT(edited->laidOutCount(), 40) << "only the rows in sight";

    // Edits all over the text, line breaks among them, typed and undone.
    QRandomGenerator random(34);
    QString model = text;
    for (int i = 0; i < 200; ++i) {
        const qsizetype at = random.bounded(static_cast<int>(model.size() + 1));
        edited->setCursorPosition(at);
        const QString typed = i % 3 == 0 ? QStringLiteral("\nbreak\n") : QStringLiteral("ab");
        if (i % 5 == 4) {
            QTest::keyClick(stage.view.viewport(), Qt::Key_Backspace);
            if (at > 0)
                model.remove(at - 1, 1);
        } else {
            edited->insert(typed);
            model.insert(at, typed);
        }
        ASSERT_EQ(edited->text(), model) << "edit " << i;
    }
    EXPECT_LT(edited->laidOutCount(), 400);
    edited->setFocused(false);

    // Wherever the cursor goes, the edited text draws as the same text given fresh.
    ui::TextEditor* fresh = shownEditor(stage, model);
    fresh->setFocused(false);
    for (const qsizetype at : {qsizetype(0), model.size() / 2 - 5000, model.size() / 2 + 3, model.size() - 40, model.size()}) {
        for (ui::TextEditor* editor : {edited, fresh}) {
            editor->setCursorPosition(0);
            editor->setCursorPosition(at);
        }
        EXPECT_EQ(frameOf(edited), frameOf(fresh)) << "at " << at;
    }
}

TEST(TextEditor, WhatAnInputMethodComposesShowsAtTheCursorAndOnlyACommitEditsTheText)
{
    using Attribute = QInputMethodEvent::Attribute;
    const QString original = QStringLiteral("one two\nthree");
    const auto send = [](Stage& stage, const QString& preedit, const QString& commit,
                          QList<Attribute> attributes = {}, int replaceFrom = 0, int replaceLength = 0) {
        QInputMethodEvent event(preedit, attributes);
        event.setCommitString(commit, replaceFrom, replaceLength);
        QApplication::sendEvent(&stage.view, &event);
    };
    // How the editor should look: the given text with the cursor at `cursor`.
    const auto drawnAs = [](const QString& text, qsizetype cursor, bool focused) {
        Stage other;
        ui::TextEditor* model = shownEditor(other, text);
        model->setCursorPosition(cursor);
        model->setFocused(focused);
        return frameOf(model);
    };

    struct Case {
        const char* what;
        std::function<void(Stage&, ui::TextEditor*)> steps;
        QString text;
        QString drawn;
        qsizetype drawnCursor;
        bool focused = true;
    };
    const Case cases[] = {
        {"a composition shows in the line at its own cursor, outside the text",
            [&](Stage& s, ui::TextEditor*) { send(s, "xyz", {}, {Attribute(QInputMethodEvent::Cursor, 2, 1)}); },
            original, "onexyz two\nthree", 5},
        {"a commit replaces the composition and is undone as one",
            [&](Stage& s, ui::TextEditor*) {
                send(s, "xyz", {});
                send(s, {}, "XY");
            },
            "oneXY two\nthree", "oneXY two\nthree", 5},
        {"a composition takes the selection's place",
            [&](Stage& s, ui::TextEditor* e) {
                e->setCursorPosition(4);
                QTest::keyClick(s.view.viewport(), Qt::Key_End, Qt::ShiftModifier);
                send(s, "k", {});
            },
            "one \nthree", "one k\nthree", 5},
        {"a commit may replace the text before the cursor",
            [&](Stage& s, ui::TextEditor*) { send(s, {}, "ONE", {}, -3, 3); },
            "ONE two\nthree", "ONE two\nthree", 3},
        {"losing the keys drops the composition",
            [&](Stage& s, ui::TextEditor* e) {
                send(s, "xyz", {});
                e->setFocused(false);
            },
            original, original, 3, false},
    };
    for (const Case& c : cases) {
        Stage stage;
        ui::TextEditor* editor = shownEditor(stage, original);
        editor->setCursorPosition(3);
        int reports = 0;
        editor->setOnChange([&](const QString&) { ++reports; });
        c.steps(stage, editor);
        EXPECT_EQ(editor->text().toStdString(), c.text.toStdString()) << c.what;
        EXPECT_EQ(reports > 0, c.text != original) << c.what << ": only a change of the text is reported";
        EXPECT_EQ(frameOf(editor), drawnAs(c.drawn, c.drawnCursor, c.focused)) << c.what;
        if (c.text != original) {
            editor->undo();
            EXPECT_EQ(editor->text().toStdString(), original.toStdString()) << c.what << ": undone at once";
        }
    }

    // The input method's own styling of its composition is drawn.
    Stage stage;
    ui::TextEditor* editor = shownEditor(stage, original);
    editor->setCursorPosition(3);
    send(stage, "xyz", {});
    const QImage plain = frameOf(editor);
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    send(stage, "xyz", {}, {Attribute(QInputMethodEvent::TextFormat, 0, 3, underlined)});
    EXPECT_NE(frameOf(editor), plain);
}
