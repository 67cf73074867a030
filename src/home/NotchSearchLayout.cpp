/*
 * Builds the home tab's column: launcher icons, a now-playing row, the search field, a result list
 * or a "no results" line, and the timer rows the notch does not show itself. Each row sits in a
 * slot. place and drop keep the column's subviews in slot order, so one row can come or go without
 * the others being rebuilt. A manager's changed signal reruns only the refreshes that read it. The
 * constructor and update run them all inside a Batch. Existing views are reused, and pointers such
 * as field_ or artwork_ are non-null only while their slot holds the row.
 */
#include "home/NotchSearchLayout.h"

#include "clock/ClockManager.h"
#include "clock/MiniTimerRow.h"
#include "dictation/SpeechManager.h"
#include "home/ActiveTimers.h"
#include "home/DraggableAppIcon.h"
#include "home/ScrollingText.h"
#include "home/SearchResultRow.h"
#include "media/ArtworkView.h"
#include "media/MediaManager.h"
#include "platform/Log.h"
#include "settings/SettingsManager.h"
#include "ui/Button.h"
#include "ui/Colors.h"
#include "ui/Shape.h"
#include "ui/Spacer.h"
#include "ui/Stack.h"
#include "ui/Symbol.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/ZStack.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

using ui::Font;

QColor white(double opacity)
{
    return ui::colors::withOpacity(Qt::white, opacity);
}

// The launcher ids the row knows: the store's flag that shows each, its symbol
// and whether it sits a point higher.
struct Launcher {
    const char* id;
    // A getter of SettingsManager, called on the store, that says whether this launcher shows.
    bool (SettingsManager::*shown)() const;
    const char* symbol;
    bool raised;
};

// Only for lookup by id; the row's order comes from the store's buttonOrder.
const Launcher launchers[] = {
    {"mirror", &SettingsManager::showMirrorButton, "camera.fill", false},
    {"clock", &SettingsManager::showClockButton, "clock.fill", false},
    {"box", &SettingsManager::showBoxButton, "shippingbox.fill", true},
    {"control", &SettingsManager::showControlCenterButton, "switch.2", false},
    {"calendar", &SettingsManager::showCalendarButton, "calendar", false},
};

// Linear search; an id that no entry has gives null.
const Launcher* launcherFor(const QString& id)
{
    for (const Launcher& l : launchers) {
        if (id == QLatin1String(l.id))
            return &l;
    }
    return nullptr;
}

} // namespace

NotchSearchLayout::NotchSearchLayout(ui::Binding<QString> textInput, ui::Binding<bool> isFocused, ui::Binding<bool> showSettings,
    ui::Binding<bool> showMirror, ui::Binding<bool> showClock, ui::Binding<bool> showBox, ui::Binding<bool> manualExpanded,
    ui::Binding<bool> showFullPlayer, ui::Binding<bool> showControlCenter, ui::Binding<bool> showCalendar,
    ui::Binding<bool> showSearchBar, ui::Binding<std::optional<QString>> draggedItem, SettingsManager& settingsManager,
    MediaManager& mediaManager, ClockManager& clockManager, SpeechManager& speechManager, QStringList filteredResults,
    std::function<void(const QString&)> onSelectResult, std::function<void()> onMicTap, qreal currentVisualWidth,
    QGraphicsItem* parent)
    : ui::View(parent), textInput_(std::move(textInput)), isFocused_(std::move(isFocused)), showSettings_(std::move(showSettings)),
      showMirror_(std::move(showMirror)), showClock_(std::move(showClock)), showBox_(std::move(showBox)),
      manualExpanded_(std::move(manualExpanded)), showFullPlayer_(std::move(showFullPlayer)),
      showControlCenter_(std::move(showControlCenter)), showCalendar_(std::move(showCalendar)),
      showSearchBar_(std::move(showSearchBar)), draggedItem_(std::move(draggedItem)), settingsManager_(settingsManager),
      mediaManager_(mediaManager), clockManager_(clockManager), speechManager_(speechManager),
      filteredResults_(std::move(filteredResults)),
      onSelectResult_(std::move(onSelectResult)), onMicTap_(std::move(onMicTap)), currentVisualWidth_(currentVisualWidth),
      column_(new ui::VStack(0))
{
    setObjectName(QStringLiteral("NotchSearchLayout"));
    // As tall as it is offered, its rows from the top; as wide as its rows.
    column_->setObjectName(QStringLiteral("NotchSearchLayout.column"));
    column_->setFlexible(false, true);
    column_->setFrameAlignment(Qt::AlignTop | Qt::AlignHCenter);
    column_->addSubview(new ui::Spacer(0));
    addSubview(column_);

    launcherRow_ = new ui::HStack(16);
    launcherRow_->setObjectName(QStringLiteral("NotchSearchLayout.launcher"));
    launcherRow_->setPadding(QMarginsF(0, 48, 0, 4));
    place(launcherSlot, launcherRow_);

    // Settings hold both the launcher flags and order and the media row's switch, so both
    // refreshes run.
    connect(&settingsManager_, &SettingsManager::changed, this, [this] {
        ui::View::Batch batch;
        refreshLauncher();
        refreshMedia();
    });
    connect(&mediaManager_, &MediaManager::changed, this, [this] {
        ui::View::Batch batch;
        refreshMedia();
    });
    connect(&clockManager_, &ClockManager::changed, this, [this] {
        ui::View::Batch batch;
        refreshTimers();
    });
    // Only the microphone's colour and level disc depend on speech state.
    connect(&speechManager_, &SpeechManager::changed, this, &NotchSearchLayout::refreshMic);
    refresh();
}

NotchSearchLayout::~NotchSearchLayout() = default;

// New results and width replace the old ones, then every row is refreshed.
void NotchSearchLayout::update(const QStringList& filteredResults, qreal currentVisualWidth)
{
    filteredResults_ = filteredResults;
    currentVisualWidth_ = currentVisualWidth;
    refresh();
}

void NotchSearchLayout::refresh()
{
    ui::View::Batch batch;
    refreshLauncher();
    refreshMedia();
    refreshSearch();
    refreshResults();
    refreshTimers();
}

void NotchSearchLayout::place(Slot slot, ui::View* view)
{
    // Placing the view a slot already holds does nothing. Otherwise the old view leaves first.
    if (slots_[slot] == view)
        return;
    drop(slot);
    int index = 0;
    // The insert index counts the filled slots before this one. Example: with slots 0 and 2
    // filled, slot 3 goes in at index 2, whatever order the rows appeared in.
    for (int s = 0; s < slot; ++s)
        index += slots_[s] ? 1 : 0;
    slots_[slot] = view;
    column_->insertSubview(index, view);
}

void NotchSearchLayout::drop(Slot slot)
{
    ui::View* view = slots_[slot];
    slots_[slot] = nullptr;
    if (view)
        column_->removeSubview(view);
}

// ---- launcher row

void NotchSearchLayout::refreshLauncher()
{
    struct Entry {
        QString id;
        const Launcher* launcher;
    };
    const QStringList order = settingsManager_.buttonOrder();
    std::vector<Entry> entries;
    QSet<QString> seen;
    bool doubled = false;
    // With a repeated id, the first occurrence decides its place, and later ones are skipped.
    for (const QString& id : order) {
        if (seen.contains(id)) {
            doubled = true;
            continue;
        }
        seen.insert(id);
        // Ids the row does not know, and hidden ones, keep their place in the order but show nothing.
        const Launcher* launcher = launcherFor(id);
        if (launcher && (settingsManager_.*launcher->shown)())
            entries.push_back({id, launcher});
    }
    // The warning is logged once for each distinct order, not on every refresh that sees it.
    if (doubled && order != reportedOrder_) {
        reportedOrder_ = order;
        platform::log(QStringLiteral("NotchSearchLayout: button order lists an item more than once; showing each once: ")
            + order.join(QStringLiteral(", ")));
    }

    // Extra icons leave from the end. The rest are reused by position and given the new id, action
    // and symbol.
    while (icons_.size() > entries.size()) {
        launcherRow_->removeSubview(icons_.back());
        icons_.pop_back();
    }
    // The binding reads and writes the store's whole order, hidden and unknown ids included, so a
    // drop reorders the stored list.
    const ui::Binding<QStringList> items(
        [this] { return settingsManager_.buttonOrder(); }, [this](QStringList value) { settingsManager_.setButtonOrder(value); });
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // The id is captured by value, so the action launches the id this refresh gave it.
        auto action = [this, id = e.id] { launch(id); };
        const QString symbol = QString::fromLatin1(e.launcher->symbol);
        if (i < icons_.size()) {
            icons_[i]->update(e.id, std::move(action), symbol);
        } else {
            auto* icon = new DraggableAppIcon(e.id, items, draggedItem_, std::move(action), symbol);
            icons_.push_back(icon);
            launcherRow_->addSubview(icon);
        }
        // The offset is set again every time, because a reused icon may now show another launcher.
        icons_[i]->setOffset(QPointF(0, e.launcher->raised ? -1 : 0));
    }
}

// An id that no branch names does nothing. Each branch opens its tab, turns off some others and
// sets manualExpanded.
void NotchSearchLayout::launch(const QString& item)
{
    // The tab bindings carry the default animation, so the switch to the tab animates.
    if (item == QLatin1String("mirror")) {
        showMirror_.set(true);
        showFullPlayer_.set(false);
        manualExpanded_.set(true);
    } else if (item == QLatin1String("clock")) {
        showClock_.set(true);
        // Read at the click: the default the settings hold now.
        if (const auto mode = clockmode::fromRawValue(settingsManager_.defaultClockMode()))
            clockManager_.setMode(*mode);
        showFullPlayer_.set(false);
        showMirror_.set(false);
        manualExpanded_.set(true);
    } else if (item == QLatin1String("box")) {
        showBox_.set(true);
        showFullPlayer_.set(false);
        showMirror_.set(false);
        showClock_.set(false);
        manualExpanded_.set(true);
    } else if (item == QLatin1String("control")) {
        showControlCenter_.set(true);
        showFullPlayer_.set(false);
        showMirror_.set(false);
        showClock_.set(false);
        showBox_.set(false);
        showCalendar_.set(false);
        manualExpanded_.set(true);
    } else if (item == QLatin1String("calendar")) {
        showCalendar_.set(true);
        showFullPlayer_.set(false);
        showMirror_.set(false);
        showClock_.set(false);
        showBox_.set(false);
        manualExpanded_.set(true);
    }
}

// ---- media row

void NotchSearchLayout::refreshMedia()
{
    // The row shows only while the setting is on and something is playing.
    const bool present = settingsManager_.showMediaRow() && mediaManager_.isPlaying();
    if (!present) {
        if (slots_[mediaSlot]) {
            drop(mediaSlot);
            // The row's pointers go with it, so later refreshes never touch removed views.
            artwork_ = nullptr;
            title_ = nullptr;
            artist_ = nullptr;
            star_ = nullptr;
        }
        return;
    }
    // The row is built once; every refresh then sets the artwork, both titles and the star again.
    if (!slots_[mediaSlot])
        place(mediaSlot, makeMediaRow());
    artwork_->show(mediaManager_.albumArt());
    title_->setText(mediaManager_.trackName());
    artist_->setText(mediaManager_.artistName());
    const bool loved = mediaManager_.isLoved();
    star_->setName(loved ? QStringLiteral("star.fill") : QStringLiteral("star"));
    star_->setColor(loved ? ui::colors::yellow() : white(0.8));
}

ui::View* NotchSearchLayout::makeMediaRow()
{
    auto* row = new ui::HStack(8);
    row->setObjectName(QStringLiteral("NotchSearchLayout.mediaRow"));

    // The factory builds the grey tile with a note, shown where there is no album art.
    artwork_ = new ArtworkView(3, [] {
        auto* placeholder = new ui::ZStack;
        auto* tile = ui::Shape::roundedRectangle(3);
        tile->setFill(ui::colors::withOpacity(ui::colors::gray(), 0.3));
        placeholder->addSubview(tile);
        placeholder->addSubview(new ui::Symbol(QStringLiteral("music.note"), Font::system(13), ui::colors::primary()));
        return placeholder;
    }, QStringLiteral("NotchSearchLayout.media."));
    artwork_->setObjectName(QStringLiteral("NotchSearchLayout.media.artwork"));
    artwork_->setFrame(22, 22);
    artwork_->setOnTap([this] { mediaManager_.revealAlbum(); });
    row->addSubview(artwork_);

    auto* titles = new ui::VStack(0, Qt::AlignLeft);
    titles->setObjectName(QStringLiteral("NotchSearchLayout.media.titles"));
    titles->setFrame(100, 26);
    titles->setFrameAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_ = new ScrollingText(mediaManager_.trackName());
    title_->setObjectName(QStringLiteral("NotchSearchLayout.media.title"));
    title_->setFrame(std::nullopt, 14);
    artist_ = new ScrollingText(mediaManager_.artistName());
    artist_->setObjectName(QStringLiteral("NotchSearchLayout.media.artist"));
    artist_->setFrame(std::nullopt, 12);
    artist_->setOpacity(0.7);
    titles->addSubview(title_);
    titles->addSubview(artist_);
    titles->setOnTap([this] { mediaManager_.revealTrack(); });
    row->addSubview(titles);
    row->addSpacer(0);

    auto* buttons = new ui::HStack(12);
    buttons->setObjectName(QStringLiteral("NotchSearchLayout.media.buttons"));
    const Font font = Font::system(11);
    const auto button = [&](const char* name, const char* symbol, QColor color, std::function<void()> action) {
        auto* label = new ui::Symbol(QString::fromLatin1(symbol), font, color);
        auto* b = new ui::Button(label, std::move(action));
        b->setObjectName(QStringLiteral("NotchSearchLayout.media.") + QLatin1String(name));
        buttons->addSubview(b);
        return label;
    };
    const QColor inherited = white(0.9);
    button("fullPlayer", "music.note.list", inherited, [this] { showFullPlayer_.set(!showFullPlayer_()); });
    button("addToLibrary", "plus", white(0.8), [this] { mediaManager_.addToLibrary(); });
    // star_ keeps the returned symbol, so refreshMedia can switch its glyph and colour with the
    // loved state.
    star_ = button("love", "star", white(0.8), [this] { mediaManager_.toggleLoved(); });
    button("previous", "backward.fill", inherited, [this] { mediaManager_.previousTrack(); });
    // The row exists only while isPlaying holds, so the glyph stays pause.
    button("playPause", "pause.fill", inherited, [this] { mediaManager_.togglePlayPause(); });
    button("next", "forward.fill", inherited, [this] { mediaManager_.nextTrack(); });
    row->addSubview(buttons);

    row->setPadding(QMarginsF(10, 8, 10, 0));
    row->setFrame(std::nullopt, 36);
    // The 2 points below belong to the home tab's column, outside the row's frame.
    auto* holder = new ui::View;
    holder->setPadding(QMarginsF(0, 0, 0, 2));
    holder->addSubview(row);
    return holder;
}

// ---- search field and results

void NotchSearchLayout::refreshSearch()
{
    const QString text = textInput_();
    // A field with text stays even when the bar is switched off, so text is never hidden.
    const bool present = showSearchBar_() || !text.isEmpty();
    if (field_) {
        // The root view's text and focus win over the field's.
        if (field_->text() != text)
            field_->setText(text);
        if (field_->isFocused() != isFocused_())
            field_->setFocused(isFocused_());
    }
    if (!present) {
        if (slots_[inputSlot]) {
            // A field that goes takes its focus (and the window's keyboard) with it.
            if (field_->isFocused())
                field_->setFocused(false);
            drop(inputSlot);
            searchBox_ = nullptr;
            field_ = nullptr;
            mic_ = nullptr;
            micSymbol_ = nullptr;
            micLevel_ = nullptr;
            clear_ = nullptr;
        }
        return;
    }
    // A new field gets the text and focus here, because the sync above ran before it existed.
    if (!slots_[inputSlot]) {
        place(inputSlot, makeSearchInputRow());
        field_->setText(text);
        if (isFocused_())
            field_->setFocused(true);
    }
    // The clear button exists only while there is text. It empties textInput_, and the next
    // refresh removes it.
    const bool clearable = !text.isEmpty();
    if (clearable && !clear_) {
        auto* label = new ui::Symbol(QStringLiteral("xmark.circle.fill"), Font::system(11), white(0.5));
        clear_ = new ui::Button(label, [this] { textInput_.set(QString()); });
        clear_->setObjectName(QStringLiteral("NotchSearchLayout.search.clear"));
        searchBox_->addSubview(clear_);
    } else if (!clearable && clear_) {
        searchBox_->removeSubview(clear_);
        clear_ = nullptr;
    }
}

ui::View* NotchSearchLayout::makeSearchInputRow()
{
    searchBox_ = new ui::HStack(6);
    searchBox_->setObjectName(QStringLiteral("NotchSearchLayout.search"));
    field_ = new ui::TextField(QStringLiteral("Search..."));
    field_->setObjectName(QStringLiteral("NotchSearchLayout.search.field"));
    field_->setFont(Font::system(14));
    field_->setTextColor(Qt::white);
    // Edits, submits and focus changes write through the bindings. The next refresh then finds the
    // field already matching and pushes nothing back.
    field_->setOnChange([this](const QString& text) { textInput_.set(text); });
    field_->setOnSubmit([this] { submit(); });
    field_->setOnFocusChange([this](bool focused) { isFocused_.set(focused); });
    searchBox_->addSubview(field_);
    micSymbol_ = new ui::Symbol(QStringLiteral("mic.fill"), Font::system(11), white(0.6));
    mic_ = new ui::Button(micSymbol_, [this] {
        if (onMicTap_) {
            // The handler is called through a copy, which stays alive even if the call replaces
            // this layout.
            const auto tap = onMicTap_;
            tap();
        }
    });
    mic_->setObjectName(QStringLiteral("NotchSearchLayout.search.mic"));
    // A click on the microphone leaves the keyboard with the field it dictates into.
    mic_->setFlag(QGraphicsItem::ItemStopsFocusHandling);
    micLevel_ = ui::Shape::circle();
    micLevel_->setObjectName(QStringLiteral("NotchSearchLayout.search.micLevel"));
    micLevel_->setFill(white(0.3));
    mic_->setBackground(micLevel_);
    searchBox_->addSubview(mic_);
    // Runs once mic_ and its parts exist, so a new button already shows any dictation under way.
    refreshMic();
    searchBox_->setPadding(QMarginsF(12, 6, 12, 6));
    searchBox_->setFrame(280, 28);
    auto* capsule = ui::Shape::capsule();
    capsule->setFill(white(0.15));
    searchBox_->setBackground(capsule);
    auto* holder = new ui::ZStack;
    holder->addSubview(searchBox_);
    return holder;
}

void NotchSearchLayout::refreshMic()
{
    // Until the search row exists, there is no microphone to update.
    if (!mic_)
        return;
    const bool listening = speechManager_.isDictatingIntoField();
    micSymbol_->setColor(white(listening ? 1.0 : 0.6));
    micLevel_->setVisible(listening);
    if (!listening)
        return;
    // From 17 points at silence to 26 at full voice, about the microphone's middle.
    const float level = speechManager_.audioLevel();
    // The level is clamped to 0..1, and non-finite counts as 0. Example: level 0.5 gives 17 + 4.5
    // = 21.5 points.
    const double n = std::isfinite(level) ? std::clamp(double(level), 0.0, 1.0) : 0.0;
    const double side = 17 + 9 * n;
    // The disc is the button's background, as large as the symbol's box.
    const double base = ui::Symbol::boxSide(11);
    // The disc is scaled from the symbol box's side to the wanted side, equally in both
    // directions.
    micLevel_->setScaleEffect(side / base, side / base);
}

void NotchSearchLayout::submit()
{
    // Return while the microphone listens ends the dictation, as a second click does.
    if (speechManager_.isDictatingIntoField()) {
        if (onMicTap_) {
            const auto tap = onMicTap_;
            tap();
        }
        return;
    }
    const QString text = textInput_();
    // Empty text, or no handler, submits nothing.
    if (text.isEmpty() || !onSelectResult_)
        return;
    // Exactly as typed; the root view decides what it opens.
    const auto select = onSelectResult_;
    select(text);
}

void NotchSearchLayout::refreshResults()
{
    // Typed text with no matches shows the "no results" line. With no text, neither that line nor
    // a list shows.
    const bool typed = !textInput_().isEmpty();
    const bool matches = typed && !filteredResults_.isEmpty();

    if (typed && !matches) {
        if (!slots_[noResultsSlot]) {
            auto* line = new ui::Text(QStringLiteral("no results :("), Font::system(12), white(0.5));
            line->setObjectName(QStringLiteral("NotchSearchLayout.noResults"));
            line->setPadding(QMarginsF(0, 8, 0, 0));
            place(noResultsSlot, line);
        }
    } else {
        drop(noResultsSlot);
    }

    if (!matches) {
        drop(resultsSlot);
        resultRows_.clear();
        return;
    }
    // The results slot only ever holds the VStack made just below.
    auto* list = static_cast<ui::VStack*>(slots_[resultsSlot]);
    if (!list) {
        list = new ui::VStack(2, Qt::AlignLeft);
        list->setObjectName(QStringLiteral("NotchSearchLayout.results"));
        list->setPadding(QMarginsF(20, 5, 20, 0));
        place(resultsSlot, list);
    }
    // The width is set on every refresh, since update may bring a new currentVisualWidth_.
    list->setFrame(currentVisualWidth_, std::nullopt);
    // Rows are known by their text: a row still matching keeps its hover, one
    // that stops matching goes with it.
    QStringList texts;
    // Duplicate results are shown once, at their first position.
    for (const QString& text : filteredResults_) {
        if (!texts.contains(text))
            texts << text;
    }
    const std::vector<SearchResultRow*> old = std::move(resultRows_);
    resultRows_.assign(texts.size(), nullptr);
    std::vector<bool> kept(old.size(), false);
    qsizetype lastKept = -1;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Each text takes the first old row with the same text, but only if it comes after the
        // last row kept. That keeps kept rows in order. Example: old rows a, b, c and new texts c,
        // a keep c. a sits before c, so it gets a new row, and old a and b are removed.
        const auto found = std::find_if(old.begin(), old.end(), [&](const SearchResultRow* r) { return r->text() == texts[i]; });
        const qsizetype at = found - old.begin();
        // A kept row must stay in order with the others kept.
        if (found != old.end() && at > lastKept) {
            resultRows_[static_cast<size_t>(i)] = *found;
            kept[static_cast<size_t>(at)] = true;
            lastKept = at;
        }
    }
    for (size_t k = 0; k < old.size(); ++k) {
        if (!kept[k])
            list->removeSubview(old[k]);
    }
    // Gaps are filled in ascending order. Kept rows are already in order and stale rows are gone,
    // so inserting at i puts each new row in its place.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto& row = resultRows_[static_cast<size_t>(i)];
        if (row)
            continue;
        row = new SearchResultRow(texts[i]);
        list->insertSubview(static_cast<int>(i), row);
    }
}

// ---- timers and stopwatches

void NotchSearchLayout::refreshTimers()
{
    struct Item {
        std::optional<TimerModel> timer;
        std::optional<StopwatchModel> stopwatch;
    };
    // Timers come first, then stopwatches, so the notch's own row is a timer whenever any timer is
    // active.
    const ActiveTimers active = ActiveTimers::of(clockManager_.timers(), clockManager_.stopwatches());
    std::vector<Item> items;
    for (const TimerModel& timer : active.timers)
        items.push_back({timer, std::nullopt});
    for (const StopwatchModel& stopwatch : active.stopwatches)
        items.push_back({std::nullopt, stopwatch});
    // The first (a timer when there is one) is the notch's own row.
    if (!items.empty())
        items.erase(items.begin());

    if (items.empty()) {
        drop(timersSlot);
        timerRows_.clear();
        return;
    }
    auto* list = static_cast<ui::VStack*>(slots_[timersSlot]);
    if (!list) {
        list = new ui::VStack(0);
        list->setObjectName(QStringLiteral("NotchSearchLayout.timers"));
        list->setPadding(QMarginsF(0, 5, 0, 0));
        place(timersSlot, list);
    }
    // Rows are reused by position. Surplus rows leave from the end, and a reused row may switch
    // between a timer and a stopwatch.
    while (timerRows_.size() > items.size()) {
        list->removeSubview(timerRows_.back());
        timerRows_.pop_back();
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (i < timerRows_.size()) {
            // A reused row gets the current width and its item, whether or not either changed.
            timerRows_[i]->set(currentVisualWidth_, items[i].timer, items[i].stopwatch);
            continue;
        }
        auto* row = new MiniTimerRow(clockManager_, currentVisualWidth_, items[i].timer, items[i].stopwatch);
        timerRows_.push_back(row);
        list->addSubview(row);
    }
}
