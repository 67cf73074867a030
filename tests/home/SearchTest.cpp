/*
 * Tests the search part of the home layout: when the text field, its clear and microphone buttons,
 * the results list and the no-results text appear, and how typing, Return, clearing and focus loss
 * flow back into HomeState. type focuses the field, sends real key clicks, then refreshes with the
 * matches for the text the state now holds, as the root view would. matching copies the root
 * view's filter over four entries, and rows reads the texts of the result rows, or nothing when
 * the list is absent. A last test checks a result row's hover spring by its progress and by
 * counting blue pixels in a render.
 */
#include "HomeFixture.h"

#include "home/SearchResultRow.h"
#include "ui/Button.h"
#include "ui/Stack.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include <QPainter>

namespace {

// The root view's filter over a few of its entries.
QStringList matching(const QString& text)
{
    QStringList out;
    // Empty text yields no results rather than every entry.
    if (text.isEmpty())
        return out;
    for (const QString& entry : {QStringLiteral("Finder"), QStringLiteral("Applications"), QStringLiteral("Downloads"),
             QStringLiteral("Documents")}) {
        // Case-insensitive substring match: "d" gives Finder, Downloads and Documents but not
        // Applications.
        if (entry.contains(text, Qt::CaseInsensitive))
            out << entry;
    }
    return out;
}

} // namespace

class SearchTest : public HomeTest {
protected:
    ui::TextField* field() const { return find<ui::TextField>("NotchSearchLayout.search.field"); }
    // Types as the user does, then the root view's update follows.
    void type(const QString& text)
    {
        // Key clicks reach the field only while it holds the focus.
        field()->setFocused(true);
        QTest::keyClicks(stage.view.viewport(), text);
        // The filter reads state.textInput, so the refresh reflects what the field wrote into the
        // state, not the text passed to type.
        refresh(matching(state.textInput));
    }
    QStringList rows() const
    {
        QStringList texts;
        if (auto* list = find<ui::VStack>("NotchSearchLayout.results")) {
            for (ui::View* v : list->subviews())
                texts << static_cast<SearchResultRow*>(v)->text();
        }
        return texts;
    }
};

TEST_F(SearchTest, FieldShowsWithTheSearchBarOrTypedTextAndResultsFollowTheText)
{
    EXPECT_EQ(field(), nullptr) << "no search bar, no text";
    EXPECT_EQ(find("NotchSearchLayout.noResults"), nullptr);

    state.showSearchBar = true;
    refresh();
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), "");
    EXPECT_EQ(find("NotchSearchLayout.search.clear"), nullptr);
    EXPECT_NE(find("NotchSearchLayout.search.mic"), nullptr);
    auto* box = at("NotchSearchLayout.search");
    EXPECT_EQ(box->size(), QSizeF(280, 28));

    type("d");
    EXPECT_EQ(state.textInput, "d");
    EXPECT_EQ(rows(), (QStringList{"Finder", "Downloads", "Documents"}));
    EXPECT_NE(find("NotchSearchLayout.search.clear"), nullptr);
    EXPECT_EQ(find("NotchSearchLayout.noResults"), nullptr);
    auto* list = at<ui::VStack>("NotchSearchLayout.results");
    // Rows span the list's width minus 20 points each side, are 30 high and sit 2 points apart.
    EXPECT_DOUBLE_EQ(list->size().width(), width);
    const auto& r = list->subviews();
    EXPECT_DOUBLE_EQ(r[0]->size().height(), 30);
    EXPECT_DOUBLE_EQ(r[1]->geometry().top() - r[0]->geometry().bottom(), 2);
    EXPECT_DOUBLE_EQ(r[0]->geometry().left(), 20);
    EXPECT_DOUBLE_EQ(r[0]->size().width(), width - 40);

    type("zzz");
    EXPECT_TRUE(rows().isEmpty());
    // The no-results text appears when the text is not empty and nothing matches.
    EXPECT_EQ(at<ui::Text>("NotchSearchLayout.noResults")->text(), "no results :(");

    // The clear button empties the text; the search bar keeps the field.
    click(at("NotchSearchLayout.search.clear"));
    EXPECT_EQ(state.textInput, "");
    refresh();
    EXPECT_EQ(find("NotchSearchLayout.search.clear"), nullptr);
    EXPECT_EQ(find("NotchSearchLayout.noResults"), nullptr);
    EXPECT_EQ(field()->text(), "");

    // Typed text alone keeps the field after the bar is gone.
    state.showSearchBar = false;
    state.textInput = "appl";
    refresh(matching("appl"));
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), "appl");
    EXPECT_EQ(rows(), QStringList{"Applications"});
    state.textInput.clear();
    refresh();
    EXPECT_EQ(field(), nullptr);
}

TEST_F(SearchTest, ReturnSubmitsTheTextAsTypedAndNothingWhenEmpty)
{
    state.showSearchBar = true;
    refresh();
    field()->setFocused(true);
    EXPECT_TRUE(state.isFocused) << "the field's focus is the root view's flag";
    QTest::keyClick(stage.view.viewport(), Qt::Key_Return);
    // Return on an empty field submits nothing.
    EXPECT_TRUE(selected.isEmpty());

    type("Finder");
    QTest::keyClick(stage.view.viewport(), Qt::Key_Return);
    EXPECT_EQ(selected, QStringList{"Finder"});

    selected.clear();
    state.textInput.clear();
    refresh();
    // This text matches no entry, yet Return still submits it unchanged.
    type(" Some Thing ");
    QTest::keyClick(stage.view.viewport(), Qt::Key_Enter);
    EXPECT_EQ(selected, QStringList{" Some Thing "}) << "no trimming";
    EXPECT_TRUE(rows().isEmpty());

    // The root view empties the text and takes the focus after a submission.
    state.textInput.clear();
    state.isFocused = false;
    refresh();
    EXPECT_FALSE(field()->isFocused());
    EXPECT_EQ(field()->text(), "");
}

TEST_F(SearchTest, AFieldThatGoesGivesUpItsFocus)
{
    // Typed text without the bar: clearing it takes the field away while it has the focus.
    state.textInput = "abc";
    refresh();
    field()->setFocused(true);
    ASSERT_TRUE(state.isFocused);
    ASSERT_EQ(ui::TextField::focusedField(), field());
    // With no search bar, clearing removes the field, which must drop its focus: the state flag
    // goes false and no focused field is left.
    click(at("NotchSearchLayout.search.clear"));
    refresh();
    EXPECT_EQ(field(), nullptr);
    EXPECT_FALSE(state.isFocused);
    EXPECT_EQ(ui::TextField::focusedField(), nullptr);
}

TEST_F(SearchTest, MicrophoneCallsTheRootAndARowClickDoesNothing)
{
    state.showSearchBar = true;
    state.textInput = "Do";
    refresh(matching("Do"));
    click(at("NotchSearchLayout.search.mic"));
    EXPECT_EQ(micTaps, 1);

    // A copy of the whole state, so the row click can be checked to change neither the text nor
    // the focus.
    const HomeState before = state;
    click(at<SearchResultRow>("SearchResultRow"));
    EXPECT_EQ(micTaps, 1);
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(state.textInput, before.textInput);
    EXPECT_EQ(state.isFocused, before.isFocused);
}

TEST_F(SearchTest, ALongTextKeepsTheFieldItsSizeAndIsShownAsPlainText)
{
    // Ten thousand characters plus markup: the box keeps 280 by 28, the field shows the text
    // unchanged, and with no match the no-results text shows.
    state.textInput = QString(10000, QLatin1Char('w')) + "<b>x</b>";
    refresh(matching(state.textInput));
    EXPECT_EQ(at("NotchSearchLayout.search")->size(), QSizeF(280, 28));
    EXPECT_EQ(field()->text(), state.textInput);
    EXPECT_NE(find("NotchSearchLayout.noResults"), nullptr);
}

TEST_F(SearchTest, RowsKeepTheirHoverWhileTheyStillMatch)
{
    state.textInput = "d";
    refresh(matching("d"));
    // In the results for "d", index 1 is Downloads, after Finder.
    auto* downloads = static_cast<SearchResultRow*>(at<ui::VStack>("NotchSearchLayout.results")->subviews()[1]);
    downloads->setHovering(true);
    state.textInput = "do";
    // "do" drops Finder, so Downloads moves to index 0; it must be the same row object, still
    // hovered.
    refresh(matching("do"));
    EXPECT_EQ(rows(), (QStringList{"Downloads", "Documents"}));
    EXPECT_EQ(at<ui::VStack>("NotchSearchLayout.results")->subviews()[0], downloads);
    EXPECT_TRUE(downloads->isHovering());

    // Gone while hovered, back unhovered.
    state.textInput = "doc";
    // "doc" removes the Downloads row, so when "do" comes back a new row is built and it is not
    // hovered.
    refresh(matching("doc"));
    state.textInput = "do";
    refresh(matching("do"));
    auto* again = static_cast<SearchResultRow*>(at<ui::VStack>("NotchSearchLayout.results")->subviews()[0]);
    EXPECT_EQ(again->text(), "Downloads");
    EXPECT_FALSE(again->isHovering());
}

TEST(SearchResultRowTest, HoverSpringsTheLookAndLeavingTurnsBackFromWhereItIs)
{
    // Animation is turned on only for this test and off again at its end.
    ui::Animator::setEnabled(true);
    FakeScheduler& time = testenv::scheduler();
    QGraphicsScene scene(0, 0, 300, 40);
    auto* row = new SearchResultRow("Finder");
    scene.addItem(row);
    row->setGeometry(QRectF(0, 0, 300, 30));
    EXPECT_DOUBLE_EQ(row->size().height(), 30);

    const auto bluePixels = [&] {
        QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        scene.render(&p, QRectF(0, 0, 300, 40), QRectF(0, 0, 300, 40));
        p.end();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 40; ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.blue() > 150 && c.red() < 80 ? 1 : 0;
            }
        return count;
    };
    EXPECT_EQ(bluePixels(), 0) << "a gray glass at rest";

    row->setHovering(true);
    time.advance(0.1);
    const double midway = row->hoverProgress();
    EXPECT_GT(midway, 0.2);
    EXPECT_LT(midway, 1.0);
    // Leaving before the spring settles starts back from the look reached so
    // far: neither from rest nor from the full hover.
    row->setHovering(false);
    // The reverse spring starts from the progress already reached, at least the midway value and
    // below 0.95, so the look does not jump.
    EXPECT_GE(row->hoverProgress(), midway);
    EXPECT_LT(row->hoverProgress(), 0.95);
    // A second and a half is enough for the spring to settle within 0.001 of its target.
    time.advance(1.5);
    EXPECT_NEAR(row->hoverProgress(), 0, 1e-3);

    row->setHovering(true);
    time.advance(1.5);
    EXPECT_NEAR(row->hoverProgress(), 1, 1e-3);
    EXPECT_GT(bluePixels(), 20) << "the hovered glass is blue";
    EXPECT_EQ(testenv::findItem<ui::Text>(row, "SearchResultRow.text")->color(), QColor(Qt::white));
    ui::Animator::setEnabled(false);
}
