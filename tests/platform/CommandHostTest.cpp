/*
 * Checks that HostCommand::parse accepts only exact command lines: reading or writing a Dock
 * hot-corner key, writing the global scroll direction, and restarting the Dock. An accepted line
 * yields its kind, corner key, integer and natural flag; any other text, however close, yields
 * nothing.
 */
#include "TestPlatform.h"

#include "platform/CommandHost.h"

#include <gtest/gtest.h>

using platform::HostCommand;
using Kind = HostCommand::Kind;

TEST(HostCommand, TakesExactlyTheDesktopCommands)
{
    struct Case {
        const char* text;
        Kind kind;
        const char* key;
        qint32 value;
        bool natural;
    };
    // Values span the signed 32-bit range, negatives included; key stays empty and value 0 for the
    // other kinds, and natural follows -bool true or false.
    const Case accepted[] = {
        {"defaults read com.apple.dock wvous-tl-corner", Kind::readCorner, "wvous-tl-corner", 0, false},
        {"defaults read com.apple.dock wvous-br-corner", Kind::readCorner, "wvous-br-corner", 0, false},
        {"defaults write com.apple.dock wvous-tr-corner -int 0", Kind::writeCorner, "wvous-tr-corner", 0, false},
        {"defaults write com.apple.dock wvous-bl-corner -int 14", Kind::writeCorner, "wvous-bl-corner", 14, false},
        {"defaults write com.apple.dock wvous-bl-corner -int -3", Kind::writeCorner, "wvous-bl-corner", -3, false},
        {"defaults write com.apple.dock wvous-bl-corner -int 2147483647", Kind::writeCorner, "wvous-bl-corner",
            2147483647, false},
        {"defaults write NSGlobalDomain com.apple.swipescrolldirection -bool true", Kind::writeScrollDirection, "", 0,
            true},
        {"defaults write NSGlobalDomain com.apple.swipescrolldirection -bool false", Kind::writeScrollDirection, "",
            0, false},
        {"killall Dock", Kind::restartDock, "", 0, false},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.text);
        const auto command = HostCommand::parse(QString::fromUtf8(c.text));
        // ASSERT ends this case before the empty optional would be dereferenced.
        ASSERT_TRUE(command);
        EXPECT_EQ(command->kind, c.kind);
        EXPECT_EQ(command->key, QString::fromUtf8(c.key));
        EXPECT_EQ(command->value, c.value);
        EXPECT_EQ(command->natural, c.natural);
    }

    // Refused are chained or substituted shell text, stray spaces or newlines, other processes or
    // verbs, unknown corners, a missing key, overflow from 2147483648 up, a leading plus, a
    // fullwidth digit, a wrong type or Boolean word, and the empty line.
    const char* refused[] = {
        "defaults read com.apple.dock wvous-tl-corner; rm -rf ~",
        "defaults write com.apple.dock wvous-tl-corner; rm -rf ~ -int 0",
        "defaults write com.apple.dock wvous-tl-corner -int 0; rm -rf ~",
        "defaults write com.apple.dock wvous-tl-corner -int 0\n",
        "defaults write com.apple.dock wvous-tl-corner -int 0 ",
        " killall Dock",
        "killall Dock && reboot",
        "killall Finder",
        "defaults read com.apple.dock",
        "defaults read com.apple.dock wvous-xx-corner",
        "defaults read com.apple.dock $(whoami)",
        "defaults write com.apple.dock wvous-tl-corner -int 2147483648",
        "defaults write com.apple.dock wvous-tl-corner -int 99999999999",
        "defaults write com.apple.dock wvous-tl-corner -int +1",
        "defaults write com.apple.dock wvous-tl-corner -int ３",
        "defaults write com.apple.dock wvous-tl-corner -bool true",
        "defaults write NSGlobalDomain com.apple.swipescrolldirection -bool yes",
        "defaults write NSGlobalDomain com.apple.swipescrolldirection -int 1",
        "defaults delete com.apple.dock wvous-tl-corner",
        "defaults  read com.apple.dock wvous-tl-corner",
        "",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(HostCommand::parse(QString::fromUtf8(text)));
    }
}
