#pragma once

#include <QSizeF>

namespace panel {

// The notch outline's width, side height and centre height, in points.
struct PanelSize {
    double width = 0;
    double edgeHeight = 0;
    double centerHeight = 0;
    friend bool operator==(const PanelSize&, const PanelSize&) = default;
};

// The panel size rule: the first row whose condition holds decides.
struct PanelSizeRule {
    struct Inputs {
        bool hudVisible = false;
        bool panelExpanded = false;
        bool isRecording = false;
        int recognizedTextLength = 0;
        double collapsedWidth = 220;
        bool showClock = false;
        bool showCalendar = false;
        bool showControlCenter = false;
        bool showBox = false;
        bool isEditingClipboard = false;
        int droppedFilesCount = 0;
        // The box tab's clipboard section: shown, and grown under the pointer.
        bool clipboardShown = false;
        bool clipboardExpanded = false;
        // The most centre height a tab may grow to: what of the window the
        // screen shows, less the frame margin.
        double room = 1e9;
        // The height the control center's content needs, all of its options in sight.
        double controlCenterHeight = 0;
        bool showSettings = false;
        bool showFullPlayer = false;
        bool showMirror = false;
        QSizeF mirrorSize{590, 450};
        bool showSearchBar = false;
        double searchBarHeight = 28;
        double resultsHeight = 0;
        bool mediaRowVisible = false;
        // Active timers plus running stopwatches.
        int activeCount = 0;
    };

    static PanelSize size(const Inputs& in);
    // The box tab's centre height, with the clipboard section when shown.
    static double boxTabHeight(const Inputs& in);
    // Of that, the part above the clipboard's divider.
    static double boxListHeight(const Inputs& in);
    // The expanded home tab's centre height.
    static double homeHeight(const Inputs& in);
    // The control center's size: its content in sight between the slanted
    // lower edges, within the room, and never below the other tabs' height.
    static PanelSize controlCenterSize(const Inputs& in);
};

} // namespace panel
