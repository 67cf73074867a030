/*
 * Drives the basic controls through a real scene and view with QTest input: button clicks, slider
 * values, text field typing, focus, pasteboard and undo, picker menus, toggles, scroll bounds and
 * the symbol table. Most tests build a testenv::Stage, add the control to its scene and call
 * sizeToFit() so it has a size. They then aim events with stage.at(item, point), where the point
 * is in the item's own coordinates. Callbacks record into local containers, so each expectation
 * checks both what ran and in what order.
 */
#include "FakePasteboard.h"
#include "TestPlatform.h"

#include "ui/Button.h"
#include "ui/Picker.h"
#include "ui/Text.h"
#include "ui/Toggle.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/SymbolTable.h"
#include "ui/TextEditor.h"
#include "ui/TextField.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QTest>

#include "SceneSearch.h"
#include "Stage.h"

#include <gtest/gtest.h>

using testenv::Stage;

TEST(Button, ClickRunsOnReleaseInsideOnly)
{
    Stage stage;
    int clicks = 0;
    auto* label = new ui::View;
    label->setFrame(40, 20);
    auto* button = new ui::Button(label, [&] { ++clicks; });
    stage.scene.addItem(button);
    button->sizeToFit();
    button->setPos(10, 10);

    // (20, 10) lies inside the 40 x 20 label, so a full click there counts once.
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(button, {20, 10}));
    EXPECT_EQ(clicks, 1);

    QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, stage.at(button, {20, 10}));
    EXPECT_TRUE(button->isPressed());
    EXPECT_LT(label->opacity(), 1) << "the plain style dims the label while pressed";
    // The release lands far outside the button, so the press ends without a click and the dimming
    // is undone.
    QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, stage.at(button, {200, 150}));
    EXPECT_EQ(clicks, 1) << "released outside: no click";
    EXPECT_EQ(label->opacity(), 1);
}

TEST(Slider, ValuesFollowThePointerWithinTheRangeAndSnapToTheStep)
{
    ui::Slider slider(1, 48);
    slider.setFrame(100 + ui::Slider::knobSize, 15);
    slider.sizeToFit();
    // A pointer half a knob in gives the minimum, and points beyond either end clamp to 1 and 48.
    EXPECT_EQ(slider.valueAt(ui::Slider::knobSize / 2), 1);
    EXPECT_EQ(slider.valueAt(-50), 1);
    EXPECT_EQ(slider.valueAt(500), 48);
    // 50 points is half of the 100-point track, so the value is 1 + 0.5 × (48 − 1) = 24.5. With no
    // step set, the value is not rounded.
    EXPECT_DOUBLE_EQ(slider.valueAt(ui::Slider::knobSize / 2 + 50), 24.5);
    slider.setStep(1);
    // With a step of 1, 24.5 snaps to 25.
    EXPECT_EQ(slider.valueAt(ui::Slider::knobSize / 2 + 50), 25);
}

TEST(Slider, PressAndDragReportEveryChange)
{
    Stage stage;
    auto* slider = new ui::Slider(0, 1);
    slider->setFrame(112, 15);
    stage.scene.addItem(slider);
    slider->sizeToFit();
    std::vector<double> changes;
    slider->setOnChange([&](double v) { changes.push_back(v); });
    QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, stage.at(slider, {56, 7}));
    QMouseEvent move(QEvent::MouseMove, stage.at(slider, {81, 7}), stage.view.viewport()->mapToGlobal(stage.at(slider, {81, 7})),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(stage.view.viewport(), &move);
    QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, stage.at(slider, {81, 7}));
    // The press and the move each report a value. The release at the place of the last move adds
    // none, which leaves two changes.
    ASSERT_EQ(changes.size(), 2u);
    // 56 is the middle of the 112-point frame, giving 0.5. The move 25 points right gives 0.75, a
    // quarter of the range further, which fits a 100-point track.
    EXPECT_DOUBLE_EQ(changes[0], 0.5);
    EXPECT_DOUBLE_EQ(changes[1], 0.75);
    EXPECT_DOUBLE_EQ(slider->value(), 0.75);
}

TEST(TextField, TypingReportsEditsReturnSubmitsAndLineBreaksBecomeSpaces)
{
    Stage stage;
    auto* field = new ui::TextField(QStringLiteral("Search..."));
    field->setFrame(200, 20);
    stage.scene.addItem(field);
    field->sizeToFit();
    QStringList edits;
    int submits = 0;
    field->setOnChange([&](const QString& t) { edits << t; });
    field->setOnSubmit([&] { ++submits; });
    field->setFocused(true);
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(ui::TextField::focusedField(), field);

    QTest::keyClicks(stage.view.viewport(), QStringLiteral("ab"));
    EXPECT_EQ(field->text(), "ab");
    // Each key reports the whole text so far, not just the key typed.
    EXPECT_EQ(edits, QStringList({"a", "ab"}));
    QTest::keyClick(stage.view.viewport(), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(field->text(), "ab") << "Return does not become text";

    // A single-line field turns the newline into a space on insert.
    field->insert(QStringLiteral("c\nd"));
    EXPECT_EQ(field->text(), "abc d");
    field->setText(QStringLiteral("set"));
    EXPECT_EQ(edits.last(), "abc d") << "a programmatic set is not the user's edit";
}

TEST(TextField, EditActionsGoThroughThePasteboardAndUndo)
{
    Stage stage;
    auto* field = new ui::TextField;
    stage.scene.addItem(field);
    field->setFocused(true);
    field->insert(QStringLiteral("hello"));
    field->selectAll();
    // copy() writes the selection to the fake pasteboard returned by testenv::pasteboard(), so the
    // test can read it back.
    field->copy();
    EXPECT_EQ(testenv::pasteboard().string(), "hello");
    field->cut();
    EXPECT_EQ(field->text(), "");
    testenv::pasteboard().copyText(QStringLiteral("two\nlines"));
    // Pasted text passes through the same newline-to-space rule as insert().
    field->paste();
    EXPECT_EQ(field->text(), "two lines");
    // One undo takes back only the paste and leaves the empty text that cut produced; redo then
    // puts the paste back.
    field->undo();
    EXPECT_EQ(field->text(), "");
    field->redo();
    EXPECT_EQ(field->text(), "two lines");
    field->setFocused(false);
    EXPECT_EQ(ui::TextField::focusedField(), nullptr);
}

TEST(TextField, FocusIsReportedOncePerChange)
{
    Stage stage;
    auto* field = new ui::TextField;
    stage.scene.addItem(field);
    std::vector<bool> changes;
    field->setOnFocusChange([&](bool f) { changes.push_back(f); });
    field->setFocused(true);
    // The second setFocused(true) changes nothing and must not report again. Clearing the scene's
    // focus item counts as losing focus, which gives the false.
    field->setFocused(true);
    stage.scene.setFocusItem(nullptr);
    EXPECT_EQ(changes, std::vector<bool>({true, false}));
}

TEST(TextField, APressAnywhereInTheFieldFocusesItWithTheCaretAtTheNearestPlace)
{
    // Presses beside the text, where a single-line field's text item does not reach.
    struct Case {
        const char* what;
        QString text;
        QPointF at; // in the 200 x 28 field
        const char* typed;
    };
    // Each point lies outside the text item, as the ASSERT in the loop checks first. The test
    // therefore shows that the field itself takes the press and places the caret at the nearer end
    // of the text.
    const Case cases[] = {
        {"an empty field, far right", QString(), {180, 14}, "x"},
        {"past the end of the text", QStringLiteral("hello"), {190, 14}, "hellox"},
        {"in the padding before the text", QStringLiteral("hello"), {2, 3}, "xhello"},
        {"below the text's line", QStringLiteral("hello"), {190, 27}, "hellox"},
    };
    for (const Case& c : cases) {
        Stage stage;
        auto* field = new ui::TextField(QStringLiteral("Search..."));
        field->setFrame(200, 28);
        // With 12 at the sides and 6 above and below, (2, 3) falls in the padding before the text
        // item.
        field->setPadding(QMarginsF(12, 6, 12, 6));
        stage.scene.addItem(field);
        field->sizeToFit();
        field->setText(c.text);
        std::vector<bool> focus;
        field->setOnFocusChange([&](bool f) { focus.push_back(f); });
        ASSERT_FALSE(field->editor()->sceneBoundingRect().contains(field->mapToScene(c.at))) << c.what;

        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(field, c.at));
        EXPECT_TRUE(field->isFocused()) << c.what;
        // The typed x shows where the caret went: at the end for presses right of or below the
        // text, at the start for the press in the leading padding.
        QTest::keyClicks(stage.view.viewport(), QStringLiteral("x"));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << c.what;

        // Pressing again beside the text keeps the focus: no report of losing it.
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(field, c.at));
        EXPECT_EQ(focus, std::vector<bool>{true}) << c.what;
        EXPECT_TRUE(field->isFocused());
    }
}

TEST(TextField, AClickBringsTheFocusBackAfterASubmissionGaveItUp)
{
    Stage stage;
    auto* field = new ui::TextField(QStringLiteral("Search..."));
    field->setFrame(200, 28);
    stage.scene.addItem(field);
    field->sizeToFit();
    QStringList submitted;
    // As the search does: the text goes, and so does the focus.
    field->setOnSubmit([&] {
        submitted << field->text();
        field->setText(QString());
        field->setFocused(false);
    });
    const QPoint beside = stage.at(field, {150, 14});
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, beside);
    QTest::keyClicks(stage.view.viewport(), QStringLiteral("first"));
    QTest::keyClick(stage.view.viewport(), Qt::Key_Return);
    ASSERT_EQ(submitted, QStringList{"first"});
    // The submit handler gave up the focus, so keys typed now must reach nothing.
    ASSERT_FALSE(field->isFocused());
    QTest::keyClicks(stage.view.viewport(), QStringLiteral("lost"));
    EXPECT_EQ(field->text(), "") << "no focus, no typing";

    // A click at the same place beside the text focuses the field again, even though the
    // submission gave the focus up.
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, beside);
    EXPECT_TRUE(field->isFocused());
    QTest::keyClicks(stage.view.viewport(), QStringLiteral("second"));
    QTest::keyClick(stage.view.viewport(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList({"first", "second"}));
}

TEST(TextField, AnEditorTakesAPressBelowItsLastLineAndADragBesideTheTextSelects)
{
    Stage stage;
    auto* editor = new ui::TextEditor;
    editor->setFrame(200, 120);
    stage.scene.addItem(editor);
    editor->sizeToFit();
    editor->setText(QStringLiteral("one\ntwo"));
    // (190, 110) lies right of and below the two short lines, so the caret goes to the end of the
    // last line, where ! is typed.
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(editor, {190, 110}));
    ASSERT_TRUE(editor->isFocused());
    QTest::keyClicks(stage.view.viewport(), QStringLiteral("!"));
    EXPECT_EQ(editor->text(), "one\ntwo!");

    auto* field = new ui::TextField;
    field->setFrame(200, 28);
    stage.scene.addItem(field);
    field->setPos(0, 150);
    field->sizeToFit();
    field->setText(QStringLiteral("select me"));
    // Pressed past the end, dragged back over the text.
    QTest::mousePress(stage.view.viewport(), Qt::LeftButton, {}, stage.at(field, {190, 14}));
    QMouseEvent move(QEvent::MouseMove, stage.at(field, {0, 14}), stage.view.viewport()->mapToGlobal(stage.at(field, {0, 14})),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(stage.view.viewport(), &move);
    QTest::mouseRelease(stage.view.viewport(), Qt::LeftButton, {}, stage.at(field, {0, 14}));
    // The drag from past the end back to x 0 selects the whole text. A drag that starts beside the
    // text item therefore still selects.
    EXPECT_EQ(field->selectedText(), "select me");
}

TEST(Picker, TheMenuOpensOverTheButtonAndAClickBesideItChoosesNothing)
{
    Stage stage(QSize(400, 300));
    auto* host = new ui::View;
    host->setFrame(400, 300);
    stage.scene.addItem(host);
    host->sizeToFit();
    auto* picker = new ui::Picker;
    // The object name is the prefix of the menu entries' names, so p.item.1 is the entry at index
    // 1.
    picker->setObjectName(QStringLiteral("p"));
    picker->setFrame(140, ui::Picker::height);
    picker->setItems({"One", "Two", "Three"});
    picker->setSelectedIndex(1);
    host->addSubview(picker);
    picker->setGeometry(QRectF(100, 120, 140, ui::Picker::height));
    std::vector<int> chosen;
    picker->setOnSelect([&](int i) { chosen.push_back(i); });
    EXPECT_EQ(picker->title()->text(), "Two");

    const auto clickAt = [&](QPoint at) { QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, at); };
    clickAt(stage.at(picker, {70, 11}));
    ASSERT_TRUE(picker->menu());
    auto* two = testenv::findItem<ui::View>(picker->menu(), QStringLiteral("p.item.1"));
    ASSERT_TRUE(two);
    EXPECT_NEAR(two->mapRectToScene(two->rect()).center().y(), picker->mapRectToScene(picker->rect()).center().y(), 1)
        << "the chosen entry lies over the button";
    // (380, 280) is outside both the button and the menu. The press closes the menu and chooses
    // nothing.
    clickAt(QPoint(380, 280));
    // Flushing deferred deletes lets a menu closed with deleteLater go away before menu() is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(picker->menu());
    EXPECT_TRUE(chosen.empty());

    clickAt(stage.at(picker, {70, 11}));
    auto* three = testenv::findItem<ui::View>(picker->menu(), QStringLiteral("p.item.2"));
    // A click at the centre of the third entry selects index 2, reports it once and updates the
    // title.
    clickAt(stage.at(three, three->rect().center()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chosen, std::vector<int>({2}));
    EXPECT_EQ(picker->title()->text(), "Three");
    EXPECT_FALSE(picker->menu());
}

TEST(Toggle, ACheckBoxAnswersOnItsLabelAndASwitchOnlyOnItself)
{
    Stage stage;
    // Both styles share one stage. Each toggle is deleted at the end of its pass so it does not
    // lie under the next toggle's clicks.
    for (const auto style : {ui::Toggle::Style::checkbox, ui::Toggle::Style::switch_}) {
        auto* toggle = new ui::Toggle(style, QStringLiteral("Label"));
        stage.scene.addItem(toggle);
        toggle->sizeToFit();
        std::vector<bool> asked;
        toggle->setOnChange([&](bool on) { asked.push_back(on); });
        // A press near the leading edge, away from the centre of controlRect(), changes a check
        // box but not a switch.
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(toggle, {4, toggle->size().height() / 2}));
        EXPECT_EQ(asked.size(), style == ui::Toggle::Style::checkbox ? 1u : 0u);
        QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at(toggle, toggle->controlRect().center()));
        // For the check box this is its second change, back to false; for the switch it is the
        // first, to true.
        EXPECT_EQ(asked.back(), style == ui::Toggle::Style::checkbox ? false : true);
        delete toggle;
    }
}

TEST(ScrollView, WheelMovesContentWithinItsBoundsAndPassesOnWhatItCannotTake)
{
    Stage stage;
    auto* scroll = new ui::ScrollView(Qt::Vertical);
    scroll->setFrame(100, 50);
    auto* content = new ui::View;
    content->setFrame(100, 120);
    scroll->setContent(content);
    stage.scene.addItem(scroll);
    scroll->sizeToFit();

    // scrollBy() returns whether the content moved. At the top, moving the content down cannot
    // happen.
    EXPECT_FALSE(scroll->scrollBy(0, 30)) << "already at the top";
    EXPECT_TRUE(scroll->scrollBy(0, -30));
    EXPECT_EQ(content->geometry().top(), -30);
    // scrollTo() clamps to the maximum: the content's 120 minus the frame's 50 is 70.
    scroll->scrollTo(QPointF(0, 1000));
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 70));
    EXPECT_EQ(scroll->maximumOffset(), QPointF(0, 70));
}

TEST(SymbolTable, EveryNameDrawsSomethingAndTheIconsExist)
{
    auto& table = ui::SymbolTable::instance();
    // The table has more than 60 names, and every one is expected to draw.
    ASSERT_GT(table.names().size(), 60);
    for (const QString& name : table.names()) {
        const QString file = table.iconFile(name);
        // Only names with an icon file have that file checked; the rest must still draw.
        if (!file.isEmpty()) {
            EXPECT_TRUE(QFile::exists(file)) << name.toStdString() << " " << file.toStdString();
        }
        const QImage image = table.image(name, 12, ui::Font::Weight::bold, Qt::white);
        // Counts pixels with any alpha. More than 5 means the 12-point bold image is not blank.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(ink, 5) << name.toStdString();
    }
    // No name from the table may fall back to the placeholder, which is checked here for xmark by
    // its log line.
    EXPECT_FALSE(testenv::logged(QStringLiteral("SymbolTable: no image for symbol \"xmark\"")));
}

TEST(SymbolTable, UnknownNameDrawsAPlaceholderAndIsReportedOnce)
{
    auto& table = ui::SymbolTable::instance();
    table.image(QStringLiteral("no.such.symbol"), 10, ui::Font::Weight::regular, Qt::white);
    table.image(QStringLiteral("no.such.symbol"), 20, ui::Font::Weight::regular, Qt::white);
    // Two sizes of the same unknown name give one log line, so the report is made once per name
    // and not once per image.
    EXPECT_EQ(testenv::logLines().count(QStringLiteral("SymbolTable: no image for symbol \"no.such.symbol\"")), 1);
}
