// Paths as text and back: valid UTF-8 is left exactly as it is; the bytes of
// names that are not UTF-8 survive the trip to the page and back.

#include <gtest/gtest.h>

#include <string>

#include "commands/path_text.h"
#include "commands/text.h"

using namespace tunova::commands;

TEST(PathText, ValidUtf8IsItsOwnText) {
    const std::string paths[] = {
        "/home/u/Music/a b/c#d%e.mp3",
        "/m/\xD7\xA9\xD7\x99\xD7\xA8 \xD7\x90\xD7\x94\xD7\x91\xD7\x94.ogg",  // Hebrew
        "/m/\xF0\x9F\x8E\xB5.flac",                                          // an emoji
        "/m/\xEF\xBF\xBD.mp3",                                               // U+FFFD itself
        "",
    };
    for (const auto& p : paths) {
        EXPECT_EQ(pathToText(p), p);
        EXPECT_EQ(pathFromText(p), p);
    }
}

TEST(PathText, InvalidBytesRoundTrip) {
    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"/m/Caf\xE9.mp3", "/m/Caf\xEE\xBF\xA9.mp3"},                    // Latin-1
        {"/m/\xFF\xFE", "/m/\xEE\xBF\xBF\xEE\xBF\xBE"},                  // two lone bytes
        {"/m/\xE2\x82.mp3", "/m/\xEE\xBF\xA2\xEE\xBE\x82.mp3"},          // a sequence cut short
        {"/m/\xED\xA0\x80", "/m/\xEE\xBF\xAD\xEE\xBE\xA0\xEE\xBE\x80"},  // an encoded surrogate
        {"/m/\xC0\xAF", "/m/\xEE\xBF\x80\xEE\xBE\xAF"},                  // an overlong "/"
        {"/m/\xE9\xD7\xA9", "/m/\xEE\xBF\xA9\xD7\xA9"},                  // valid Hebrew after a bad byte
    };
    for (const auto& c : cases) {
        const std::string text = pathToText(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(isValidUtf8(text));
        EXPECT_EQ(pathFromText(text), c.bytes);
    }
}

TEST(PathText, EveryByteSurvives) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string bytes = std::string("/x") + static_cast<char>(b) + "y";
        EXPECT_EQ(pathFromText(pathToText(bytes)), bytes) << b;
    }
}

TEST(PathText, ANameHoldingTheEscapeBlockItselfStaysAsItIs) {
    // The scan leaves such a name alone; read back without the file system it
    // is ambiguous, and nativePathFromText settles it by the file that exists
    // (the hardening tests open such a file through the commands).
    const std::string name = "/m/\xEE\xBE\x80.mp3";
    EXPECT_EQ(pathToText(name), name);
    EXPECT_EQ(pathFromText(name), "/m/\x80.mp3");
}

TEST(PathText, TextTheScanCannotHaveMadeIsTakenLiterally) {
    // U+EFC3 U+EFA9 would decode to C3 A9, which is "é", valid UTF-8: the scan
    // never escapes those, so this is a name that holds the two characters.
    const std::string literal = "/m/\xEE\xBF\x83\xEE\xBE\xA9";
    EXPECT_EQ(pathFromText(literal), literal);
}

TEST(PathText, NulIsNoPath) {
    EXPECT_FALSE(nativePathFromText(std::string("/etc/hostname\0.x", 16)));
    EXPECT_EQ(nativePathFromText("/m/Caf\xEE\xBF\xA9.mp3"), "/m/Caf\xE9.mp3");
}
