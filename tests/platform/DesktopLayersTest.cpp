/*
 * Covers sound lookup by alert name, the accessibility check without an X display, and action
 * delivery up the object tree.
 */
#include "platform/FocusResponder.h"
#include "platform/FreedesktopSounds.h"
#include "platform/XTestAccessibility.h"

#include <QFileInfo>
#include <QLineEdit>

#include <gtest/gtest.h>

TEST(FreedesktopSounds, AlertNamesMapToThemeFiles)
{
    const QString glass = platform::FreedesktopSounds::soundFile(QStringLiteral("Glass"));
    // Skipped when the theme lacks the file for Glass; Basso maps to no file, so playing it fails.
    if (glass.isEmpty())
        GTEST_SKIP() << "the freedesktop sound theme is not installed";
    EXPECT_EQ(QFileInfo(glass).completeBaseName(), "complete");
    EXPECT_TRUE(platform::FreedesktopSounds::soundFile(QStringLiteral("Basso")).isEmpty());
    platform::FreedesktopSounds sounds;
    EXPECT_FALSE(sounds.play(QStringLiteral("Basso")));
}

TEST(XTestAccessibility, NoDisplayIsNotTrusted)
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    EXPECT_FALSE(platform::XTestAccessibility().isProcessTrusted());
    // DISPLAY is restored only if it was set and non-empty before the test.
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}

TEST(FocusResponder, ActionsWalkUpToTheFirstObjectThatTakesThem)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    field->setText(QStringLiteral("hello"));
    QObject inner(field);
    // inner cannot take selectAll:, so the action walks up to its parent, the line edit; an
    // unknown action or a null start is refused.
    EXPECT_TRUE(platform::FocusResponder::sendActionTo(&inner, QStringLiteral("selectAll:")));
    EXPECT_EQ(field->selectedText(), "hello");
    EXPECT_FALSE(platform::FocusResponder::sendActionTo(&inner, QStringLiteral("startDictation:")));
    EXPECT_FALSE(platform::FocusResponder::sendActionTo(nullptr, QStringLiteral("paste:")));
}
