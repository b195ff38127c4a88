// Text and path helpers: UTF-8 checks, Unicode lower-casing, Base64, paths.

#include <gtest/gtest.h>

#include "commands/text.h"

using namespace tunova::commands;

// Being well formed takes more than lead and continuation bytes in the right places. C0 AF has
// that shape but spells 2F in two bytes, and F4 90 80 80 has it but works out to U+110000, so both
// are refused.
TEST(Utf8, ValidityFollowsTheWellFormedTable) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xEF\xBB\xBFwith BOM", true},
        {"\xD7\xA9\xD7\x99\xD7\xA8", true},  // Hebrew
        {"\xF0\x9F\x8E\xB5", true},          // U+1F3B5
        {"\xC0\xAF", false},                 // overlong "/"
        {"\xED\xA0\x80", false},             // surrogate U+D800
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\xE2\x82", false},                 // cut short
        {"caf\xE9", false},                  // Latin-1
        {"\x80", false},                     // lone continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, LossyConversionReplacesEachBadSequenceOnce) {
    EXPECT_EQ(toUtf8Lossy("ok"), "ok");
    // E9 could open a three-byte sequence, but the dot after it is no continuation byte. Just E9
    // is replaced and the dot survives.
    EXPECT_EQ(toUtf8Lossy("caf\xE9.mp3"), "caf\xEF\xBF\xBD.mp3");
    EXPECT_EQ(toUtf8Lossy("a\xE2\x82z"), "a\xEF\xBF\xBDz");  // one U+FFFD for the cut sequence
    // Neither byte can begin a sequence, so they count as two errors and give two replacements.
    EXPECT_EQ(toUtf8Lossy("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The result may differ in length from the input: the Kelvin sign shrinks from three bytes to one,
// and C4 B0 grows from two bytes to three. The mapping also looks at context, since a capital
// sigma at the end of a word becomes CF 82 rather than CF 83.
TEST(UnicodeLower, MapsBeyondAsciiAndKeepsBytesOrderable) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Node_Modules", "node_modules"},
        {"PAC\xE2\x84\xAA"
         "AGES",
         "packages"},                                              // Kelvin sign -> k
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                // ÉTÉ -> été
        {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                  // final sigma: ΟΣ -> ος
        {"\xC4\xB0", "i\xCC\x87"},                                 // İ -> i + combining dot (full mapping)
        {"\xD7\xA9\xD7\x99\xD7\xA8", "\xD7\xA9\xD7\x99\xD7\xA8"},  // Hebrew has no case
    };
    for (const auto& c : cases) EXPECT_EQ(unicodeLower(c.in), c.out) << c.in;
}

TEST(UnicodeLower, KnowsWhenOnlyAsciiLettersChange) {
    struct Case {
        std::string in;
        // True when lowering A to Z alone gives the full result. Non-ASCII text may be present as
        // long as it would not change, but invalid UTF-8 gives false.
        bool asciiOnly;
    };
    const Case cases[] = {
        {"", true},
        {"Node_Modules", true},
        {"\xD7\xA9\xD7\x99\xD7\xA8 Song", true},  // Hebrew has no case
        {"caf\xC3\xA9", true},                    // é is lower-case already
        {"\xC3\x89t\xC3\xA9", false},             // É changes
        {"PAC\xE2\x84\xAA", false},               // the Kelvin sign changes
        {"\xCE\xA3", false},                      // Σ changes
        {"caf\xE9", false},                       // not UTF-8: needs the lossy path
        {"\xED\xA0\x80", false},                  // a surrogate is not UTF-8 either
    };
    for (const auto& c : cases) EXPECT_EQ(lowersAsAscii(c.in), c.asciiOnly) << c.in;
}

TEST(Base64, EncodesWithPadding) {
    struct Case {
        std::string in, out;
    };
    // A last group of one byte takes two padding signs and a group of two takes one. FF FE FD
    // splits into the six-bit values 63, 63, 59 and 61, hence "//79".
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xFF\xFE\xFD", "//79"}};
    for (const auto& c : cases) EXPECT_EQ(base64Encode(c.in.data(), c.in.size()), c.out);
}

TEST(Base64, DecodesOnlyStrictStandardForm) {
    struct Case {
        std::string in;
        // No value means the input is refused. Empty input is accepted and decodes to an empty
        // result, which is not the same thing.
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"Zm9v", "foo"},
        {"Zm8=", "fo"},
        {"Zg==", "f"},
        {"", ""},
        {"//79", "\xFF\xFE\xFD"},
        {"Zm9", std::nullopt},     // padding missing
        {"Zm 9v", std::nullopt},   // white space
        {"Zm9v\n", std::nullopt},  // line break
        {"Zm-_", std::nullopt},    // URL alphabet
        {"Zg=a", std::nullopt},    // data after padding
        {"data:image/png;base64,Zm9v", std::nullopt},
        {"Zh==", std::nullopt},  // non-zero bits under the padding
    };
    // In "Zh==" the h is 33, binary 100001, and the byte needs just its top two bits. The low four
    // must be zero, as in "Zg==", so that one byte string has one accepted spelling.
    for (const auto& c : cases) {
        const auto decoded = base64Decode(c.in);
        if (!c.out) {
            EXPECT_FALSE(decoded) << c.in;
        } else {
            // Stops the test before the next line dereferences an empty result.
            ASSERT_TRUE(decoded) << c.in;
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.out);
        }
    }
}

TEST(Paths, FileNameStemExtensionAndParent) {
    struct Case {
        std::string path;
        // No value and an empty string differ: "song.mp3" has the parent "", while "/" has no
        // parent at all. A trailing slash or "." is passed over, so "/music/." is named "music",
        // but a final ".." gives no name and still has the parent "/music".
        std::optional<std::string> name, stem, ext, parent;
    };
    const std::nullopt_t none = std::nullopt;
    const Case cases[] = {
        {"/music/Song.mp3", "Song.mp3", "Song", "mp3", "/music"},
        {"/music/a.b.mp3", "a.b.mp3", "a.b", "mp3", "/music"},
        {"/music/.mp3", ".mp3", ".mp3", none, "/music"},
        {"/music/README", "README", "README", none, "/music"},
        {"/music/", "music", "music", none, "/"},
        {"/music/.", "music", "music", none, "/"},
        {"song.mp3", "song.mp3", "song", "mp3", ""},
        {"/", none, none, none, none},
        {"", none, none, none, none},
        {"/music/..", none, none, none, "/music"},
        {".", none, none, none, ""},
#ifdef _WIN32
        // Both separators, drives and shares, and the long forms of both.
        {"C:\\Music\\Song.mp3", "Song.mp3", "Song", "mp3", "C:\\Music"},
        {"C:/Music/Song.mp3", "Song.mp3", "Song", "mp3", "C:/Music"},
        {"C:\\Song.mp3", "Song.mp3", "Song", "mp3", "C:\\"},
        {"C:\\Music\\", "Music", "Music", none, "C:\\"},
        {"C:\\", none, none, none, none},
        {"C:", none, none, none, none},
        {"\\\\server\\share\\a.mp3", "a.mp3", "a", "mp3", "\\\\server\\share\\"},
        {"\\\\server\\share\\", none, none, none, none},
        {"\\\\?\\C:\\a.mp3", "a.mp3", "a", "mp3", "\\\\?\\C:\\"},
        {"\\\\?\\UNC\\server\\share\\a.mp3", "a.mp3", "a", "mp3", "\\\\?\\UNC\\server\\share\\"},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathFileName(c.path), c.name) << c.path;
        EXPECT_EQ(pathFileStem(c.path), c.stem) << c.path;
        EXPECT_EQ(pathExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(pathParent(c.path), c.parent) << c.path;
    }
    // A separator is added only where one is needed: the root already ends in one, and an empty
    // base must leave the name relative instead of turning it into "/a".
    EXPECT_EQ(pathJoin("/", "a"), "/a");
    EXPECT_EQ(pathJoin("", "a"), "a");
#ifdef _WIN32
    EXPECT_EQ(pathJoin("C:\\Music", "a"), "C:\\Music\\a");
    EXPECT_EQ(pathJoin("C:\\", "a"), "C:\\a");
    // The slash already there is kept as written and counts as a separator, so no back-slash is
    // added.
    EXPECT_EQ(pathJoin("C:/Music/", "a"), "C:/Music/a");
    // A bare drive gets no separator, because "C:a" is relative to the current folder of that
    // drive while "C:\a" would name its root.
    EXPECT_EQ(pathJoin("C:", "a"), "C:a");
#else
    EXPECT_EQ(pathJoin("/m", "a"), "/m/a");
#endif
}
