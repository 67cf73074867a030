#include "panel/PanelSizeRule.h"

#include "box/BoxTabSize.h"

#include <algorithm>

namespace panel {

double PanelSizeRule::homeHeight(const Inputs& in)
{
    const double search = in.showSearchBar ? std::max(28.0, in.searchBarHeight) + 12 : 0;
    const double media = in.mediaRowVisible ? 40 : 0;
    const double timers = 40.0 * std::max(0, in.activeCount - 1);
    return 107 + search + in.resultsHeight + media + timers;
}

double PanelSizeRule::boxTabHeight(const Inputs& in)
{
    const double h = BoxTabSize::boxHeight(in.droppedFilesCount);
    if (!in.clipboardShown)
        return h;
    // The clipboard section comes below what the list is given, so neither
    // squeezes the other; a short screen takes the height from the section.
    const double section = in.clipboardExpanded ? BoxTabSize::clipboardExpandedHeight : BoxTabSize::clipboardHeight;
    return std::max(h, std::min(h + BoxTabSize::dividerHeight + section, in.room));
}

double PanelSizeRule::boxListHeight(const Inputs& in)
{
    const double h = BoxTabSize::boxHeight(in.droppedFilesCount);
    if (!in.clipboardShown)
        return h;
    // The section keeps at least its collapsed height, even on a short screen.
    return std::max(0.0, std::min(h, boxTabHeight(in) - BoxTabSize::dividerHeight - BoxTabSize::clipboardHeight));
}

PanelSize PanelSizeRule::controlCenterSize(const Inputs& in)
{
    // The content reaches across the panel, so it must end above the side
    // height, where the lower edges start to slant.
    const double centre = std::max(320.0, std::min(in.controlCenterHeight + 30, in.room));
    return {450, centre - 30, centre};
}

PanelSize PanelSizeRule::size(const Inputs& in)
{
    const double c = in.collapsedWidth;
    if (in.hudVisible)
        return {200, 45, 70};
    if (!in.panelExpanded && in.isRecording)
        return {std::min(1.5 * c, std::max(c, 7.0 * in.recognizedTextLength + 120)), 50, 55};
    // The control center comes first of these three in the routing.
    if (in.showControlCenter)
        return controlCenterSize(in);
    if (in.showClock || in.showCalendar)
        return {450, 290, 320};
    if (in.showBox && in.isEditingClipboard)
        return {450, 290, 320};
    if (in.showBox) {
        const double h = boxTabHeight(in);
        return {350, h - 30, h};
    }
    if (in.showSettings)
        return {500, 370, 400};
    if (in.showFullPlayer)
        return {400, 160, 190};
    if (in.showMirror)
        return {in.mirrorSize.width(), in.mirrorSize.height() - 30, in.mirrorSize.height()};
    if (in.panelExpanded) {
        const double h = homeHeight(in);
        return {380, h - 10, h};
    }
    return {c, 38, 44};
}

} // namespace panel
