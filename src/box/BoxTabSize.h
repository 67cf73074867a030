#pragma once

// The box tab's own figures, which the panel's size rule builds on.
struct BoxTabSize {
    // The header and the list of so many files, above the clipboard's divider.
    static double boxHeight(int files);
    // The clipboard section's heights, collapsed and grown, and the divider over it.
    static constexpr double clipboardHeight = 150;
    static constexpr double clipboardExpandedHeight = 350;
    static constexpr double dividerHeight = 1;
};
