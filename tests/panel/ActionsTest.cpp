/*
 * Tests NotchView's actions through the PanelTest fixture. These are loading URLs from item
 * providers, dropping files into the box folder on the desktop, the copy reaction, ear actions,
 * the demo timeline, classifying and submitting searches, and the panel buttons. Most tests set a
 * view flag or call an action, then call settle() so queued main-queue work runs before flags,
 * animations or files are read. time().advance moves the clock forward by an exact amount, so each
 * timed step can be checked at a chosen instant.
 */
#include "PanelFixture.h"

#include "FakePasteboard.h"
#include "panel/SearchSubmit.h"
#include "platform/ItemProvider.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QStandardPaths>

using Action = settings::NotchHotCornerAction;
using Providers = QList<std::shared_ptr<platform::ItemProvider>>;

namespace {
// Wraps the given bytes as the single file-URL representation of a data item provider. A test can
// therefore feed in text that is not a valid URL at all.
std::shared_ptr<platform::ItemProvider> item(const QByteArray& fileUrlText)
{
    return std::make_shared<platform::DataItemProvider>(
        QHash<QString, QByteArray>{{platform::ItemProvider::fileUrlType, fileUrlText}});
}

// The box folder on the desktop where dropped files and filed notes should appear. The tests read
// it straight from disk rather than through the view.
QString boxFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/ZORIM Box");
}

// Writes a small file in a fresh temp directory. The random UUID in its name keeps it unique, so a
// match found later in the shared box folder can only come from this run.
QString makeFile(const QString& stem)
{
    const QString path = testenv::makeTempDir() + QLatin1Char('/') + stem + QUuid::createUuid().toString(QUuid::Id128) + ".txt";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("content");
    return path;
}
} // namespace

class ActionsTest : public PanelTest {};

TEST_F(ActionsTest, LoadUrlsWaitsForEveryItemAndSkipsBadOnes)
{
    // Seven providers, of which only the first, sixth and last hold a URL that parses. Invalid
    // UTF-8, empty text, plain words and a provider with no file-URL type must each be dropped
    // without holding up the rest, and the survivors keep their order.
    const Providers providers{item("file:///tmp/a.txt"), item(QByteArray("\xff\xfe", 2)), item(""), item("not a url at all"),
        std::make_shared<platform::DataItemProvider>(QHash<QString, QByteArray>{}), item("file:///tmp/b.txt"),
        item("https://example.org/c")};
    std::optional<QList<QUrl>> result;
    int calls = 0;
    NotchView::loadUrls(providers, [&](const QList<QUrl>& urls) {
        ++calls;
        result = urls;
    });
    // Nothing is delivered synchronously. The completion fires only when settle() runs the queue,
    // and it must fire exactly once for all seven items together.
    EXPECT_FALSE(result) << "the completion runs on the main queue";
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(*result,
        QList<QUrl>({QUrl("file:///tmp/a.txt"), QUrl("file:///tmp/b.txt"), QUrl("https://example.org/c")}));

    // An empty provider list still completes, with an empty list rather than with no call at all.
    NotchView::loadUrls({}, [&](const QList<QUrl>& urls) { result = urls; });
    settle();
    EXPECT_TRUE(result->isEmpty());
}

TEST_F(ActionsTest, DropFilesTheFilesAndOpensTheBox)
{
    // Three separate real files, so that each copy in the box folder can be checked by its file
    // name.
    const QString a = makeFile(QStringLiteral("a")), b = makeFile(QStringLiteral("b")), c = makeFile(QStringLiteral("c"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)});
    ASSERT_TRUE(platform::ItemProvider::offersFileUrls(mime));
    // An accepted drop returns true. After settle() every file exists in the box folder under its
    // own name, and the box tab is open and held by manualExpanded.
    EXPECT_TRUE(view.performDrop(platform::ItemProvider::fileUrlProviders(mime)));
    settle();
    for (const QString& path : {a, b, c})
        EXPECT_TRUE(QFile::exists(boxFolder() + QLatin1Char('/') + QFileInfo(path).fileName())) << path.toStdString();
    EXPECT_TRUE(view.showBox());
    EXPECT_TRUE(view.manualExpanded());

    QMimeData clipping;
    clipping.setText(QStringLiteral("just text"));
    // Text-only data offers no file URLs, so it can never start a file drop.
    EXPECT_FALSE(platform::ItemProvider::offersFileUrls(clipping));

    // With the box closed, an empty drop still opens it, although no item is filed.
    view.showBox.set(false);
    view.performDrop({});
    settle();
    EXPECT_TRUE(view.showBox()) << "a drop with no usable item still opens the box";
}

TEST_F(ActionsTest, CopyPulsesAndFilesTextOnlyWhileOpen)
{
    auto& pasteboard = testenv::pasteboard();
    // The random suffix lets the name filter below find this one note among older files in the box
    // folder.
    const QString note = QStringLiteral("note-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    pasteboard.copyText(note);
    // The copy stamps the grace time with the current instant and shows the ripple at once. After
    // settle() the ripple grows to 1.25 and fades to 0 over a 0.6 s ease-out. The notch pulses to
    // 1.05 and is back at 1.0 within 0.1 s. While collapsed, nothing is filed.
    view.copyReaction();
    EXPECT_EQ(view.copyGraceTime(), time().now());
    EXPECT_EQ(view.rippleOpacity(), 0.9) << "shown at once";
    EXPECT_TRUE(view.rippleOpacity.animation().isNone());
    settle();
    EXPECT_EQ(view.rippleScale(), 1.25) << "then fading";
    EXPECT_EQ(view.rippleOpacity(), 0.0);
    EXPECT_EQ(view.rippleScale.animation(), ui::Animation::easeOut(0.6));
    EXPECT_EQ(view.notchScale(), 1.05);
    time().advance(0.1);
    EXPECT_EQ(view.notchScale(), 1.0);
    EXPECT_FALSE(view.showBox()) << "collapsed: only the pulse";

    // With the player and the calendar flags set, a text copy opens the box, clears the player
    // flag, leaves the calendar flag alone and files exactly one note.
    view.showFullPlayer.set(true);
    view.showCalendar.set(true);
    view.copyReaction();
    settle();
    EXPECT_TRUE(view.showBox());
    EXPECT_FALSE(view.showFullPlayer());
    EXPECT_TRUE(view.showCalendar());
    const QStringList notes = QDir(boxFolder()).entryList({note.left(20) + "*"});
    EXPECT_EQ(notes.size(), 1);

    view.showBox.set(false);
    view.manualExpanded.set(true);
    // The second argument marks this copy as concealed. Even with the panel held open by hand, the
    // box does not open and no file is written.
    pasteboard.copyText(QStringLiteral("hunter2-secret"), true);
    view.copyReaction();
    settle();
    EXPECT_FALSE(view.showBox()) << "a password is not filed";
    EXPECT_TRUE(QDir(boxFolder()).entryList({"hunter2*"}).isEmpty());

    // An image copy only pulses; the box flag stays off even without a settle.
    pasteboard.copyImage(QImage(2, 2, QImage::Format_ARGB32));
    view.copyReaction();
    EXPECT_FALSE(view.showBox()) << "an image only pulses";
}

TEST_F(ActionsTest, EarActions)
{
    // Each action is paired with the flag it should set. The flags are held as pointers to
    // ViewState members so that one loop can read any of them.
    const std::pair<Action, panel::ViewState<bool> NotchView::*> cases[] = {
        {Action::calendar, &NotchView::showCalendar}, {Action::clock, &NotchView::showClock},
        {Action::control, &NotchView::showControlCenter}, {Action::box, &NotchView::showBox},
        {Action::mirror, &NotchView::showMirror}, {Action::settings, &NotchView::showSettings}};
    // Every tab flag is listed here. After each action exactly the paired flag may be set. Since
    // showBox is switched on before every action, this also proves the action clears the other
    // tabs.
    const std::vector<panel::ViewState<bool> NotchView::*> tabs{&NotchView::showSettings, &NotchView::showMirror,
        &NotchView::showBox, &NotchView::showFullPlayer, &NotchView::showClock, &NotchView::showCalendar,
        &NotchView::showControlCenter};
    for (const auto& [action, flag] : cases) {
        view.showBox.set(true);
        view.performNotchAction(action);
        for (auto tab : tabs)
            EXPECT_EQ((view.*tab)(), tab == flag) << settings::rawValue(action).toStdString();
        EXPECT_TRUE(view.manualExpanded());
        // Every ear action also expands the panel by hand and records the standard animation.
        EXPECT_EQ(view.lastAnimation(), ui::Animation::standard());
    }
    view.manualExpanded.set(false);
    // Action::none leaves manualExpanded off.
    view.performNotchAction(Action::none);
    EXPECT_FALSE(view.manualExpanded());

    auto& media = view.mediaManager();
    const struct {
        bool playing;
        const char* track;
        bool player;
    } smart[] = {{false, "Paused Song", true}, {true, "", true}, {false, "Not Playing", false}, {false, "", false}};
    for (const auto& s : smart) {
        media.setIsPlaying(s.playing);
        media.setTrackName(QString::fromUtf8(s.track));
        view.performNotchAction(Action::smartMirror);
        EXPECT_EQ(view.showFullPlayer(), s.player) << s.track;
        EXPECT_EQ(view.showMirror(), !s.player) << s.track;
    }
}

TEST_F(ActionsTest, DemoTimeline)
{
    view.showClock.set(true);
    settings().setDemoTrigger(1);
    settle();
    EXPECT_TRUE(testenv::logged("NotchView: Starting Demo..."));
    const struct {
        double at;
        qint64 step;
    } timeline[] = {{0.99, 1}, {1.0, 2}, {2.0, 3}, {2.2, 4}, {3.7, 5}, {6.7, 6}, {9.69, 6}, {9.7, 0}};
    double now = 0;
    for (const auto& t : timeline) {
        // Moving by the difference lands the clock exactly on each listed instant rather than
        // piling up offsets.
        time().advance(t.at - now);
        now = t.at;
        EXPECT_EQ(settings().demoStep(), t.step) << t.at;
        // Step 4 fills the text input, step 5 opens the calendar and step 6 opens the mirror.
        // After the end the mirror is closed again.
        if (t.step == 4) {
            EXPECT_EQ(view.textInput(), "Hello ZORIM");
        } else if (t.step == 5) {
            EXPECT_TRUE(view.showCalendar());
        } else if (t.step == 6) {
            EXPECT_TRUE(view.showMirror());
        }
    }
    EXPECT_FALSE(view.showMirror());
    EXPECT_TRUE(view.showClock()) << "the demo never touches the clock flag";

    testenv::clearLog();
    // A second trigger during step 1 only logs the start line again. The steps are neither
    // restarted nor moved on.
    settings().setDemoTrigger(2);
    settle();
    time().advance(0.5);
    settings().setDemoTrigger(3);
    settle();
    EXPECT_EQ(testenv::logLines().count("NotchView: Starting Demo..."), 2) << "during step 1 only the line again";
    EXPECT_EQ(settings().demoStep(), 1);
}

TEST(SearchSubmit, Classification)
{
    using Kind = panel::SearchTarget::Kind;
    // Each entry gives an input, its expected kind and its fully encoded URL. Only a lower-case
    // http or https scheme followed by "//" and a host makes an address. Other input becomes a web
    // search with +, &, =, space, : and / percent-encoded. Only "Finder" exactly, with matching
    // case and no leading space, is a place.
    const struct {
        const char* text;
        Kind kind;
        const char* url;
    } cases[] = {
        {"C++", Kind::webSearch, "https://www.google.com/search?q=C%2B%2B"},
        {"AT&T", Kind::webSearch, "https://www.google.com/search?q=AT%26T"},
        {"a b", Kind::webSearch, "https://www.google.com/search?q=a%20b"},
        {"a&b=c", Kind::webSearch, "https://www.google.com/search?q=a%26b%3Dc"},
        {"httpie", Kind::webSearch, "https://www.google.com/search?q=httpie"},
        {"HTTP://x.org", Kind::webSearch, "https://www.google.com/search?q=HTTP%3A%2F%2Fx.org"},
        {"http://x", Kind::address, "http://x"},
        {"https://example.org/a?b=c", Kind::address, "https://example.org/a?b=c"},
        {"http:nohost", Kind::webSearch, "https://www.google.com/search?q=http%3Anohost"},
        {"Finder", Kind::place, ""},
        {"finder", Kind::webSearch, "https://www.google.com/search?q=finder"},
        {" Finder", Kind::webSearch, "https://www.google.com/search?q=%20Finder"},
    };
    for (const auto& c : cases) {
        const auto target = panel::classifySearch(QString::fromUtf8(c.text));
        EXPECT_EQ(target.kind, c.kind) << c.text;
        // A place carries no URL to compare.
        if (c.kind != Kind::place) {
            EXPECT_EQ(target.url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.url)) << c.text;
        }
    }
}

TEST_F(ActionsTest, SubmitOpensAndAlwaysClearsAndReleases)
{
    auto& workspace = testenv::workspace();
    // The fake workspace reports that it cannot open anything. Each submission must still be
    // recorded, the input cleared and the focus dropped.
    workspace.canOpen = false;
    // The repeated "C++" and the 100,000-character query check that duplicates and very long text
    // are kept just as typed.
    const QStringList texts{"https://example.org/a?b=c", "Finder", "System Settings", "Applications", "Downloads", "C++",
        "C++", QString(100000, QLatin1Char('q'))};
    for (const QString& text : texts) {
        view.textInput.set(text);
        view.isFocused.set(true);
        view.onSelectResult(text);
        EXPECT_TRUE(view.textInput().isEmpty());
        EXPECT_FALSE(view.isFocused());
    }
    // The history holds every submission in order, duplicates included.
    EXPECT_EQ(view.searchHistory(), texts);
    ASSERT_EQ(workspace.opened.size(), texts.size());
    EXPECT_EQ(workspace.opened[0], "url:https://example.org/a?b=c");
    // Known names resolve to fixed targets. "Finder" opens the home folder, "System Settings" an
    // app of that name, "Applications" the system applications directory, and "Downloads" a path
    // ending in that folder.
    EXPECT_EQ(workspace.opened[1], "folder:" + QDir::homePath());
    EXPECT_EQ(workspace.opened[2], "app:System Settings");
    EXPECT_EQ(workspace.opened[3], "url:file:///usr/share/applications");
    EXPECT_TRUE(workspace.opened[4].endsWith("/Downloads"));
    EXPECT_EQ(workspace.opened[5], "url:https://www.google.com/search?q=C%2B%2B");
}

TEST_F(ActionsTest, PanelButtons)
{
    // Hovering shows the top bar, and opening the calendar does not hide it.
    view.isHovering.set(true);
    EXPECT_TRUE(view.isTopButtonBarVisible());
    view.showCalendar.set(true);
    view.manualExpanded.set(true);
    view.textInput.set(QStringLiteral("x"));
    EXPECT_TRUE(view.isTopButtonBarVisible()) << "the calendar does not hide the bar";
    // The close button forces a collapse and clears manualExpanded, but the calendar flag stays
    // set. derived() still reports the panel as expanded at this point.
    view.closeButton();
    EXPECT_TRUE(view.forceCollapsed());
    EXPECT_FALSE(view.manualExpanded());
    EXPECT_TRUE(view.showCalendar());
    EXPECT_TRUE(derived().panelExpanded);

    // A right swipe opens the box, which hides the top bar; the settings button still opens
    // settings.
    view.onSwipeRight();
    EXPECT_TRUE(view.showBox());
    EXPECT_FALSE(view.isTopButtonBarVisible());
    view.settingsButton();
    EXPECT_TRUE(view.showSettings());

    const NotchView::Derived before = derived();
    view.showFullPlayer.set(true);
    // layoutAnimation returns the root spring when the two derived snapshots differ. When they are
    // equal it returns the animation it was given.
    EXPECT_EQ(NotchView::layoutAnimation(before, derived(), ui::Animation::standard()), NotchView::rootSpring());
    EXPECT_EQ(NotchView::layoutAnimation(before, before, ui::Animation::standard()), ui::Animation::standard());
}
