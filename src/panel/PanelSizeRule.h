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
    // The expanded home tab's centre height.
    static double homeHeight(const Inputs& in);
};

} // namespace panel
