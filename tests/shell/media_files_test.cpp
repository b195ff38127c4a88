// Which local files the app scheme's media addresses serve: the player's
// audio formats and a track's companions, never the user's other files.

#include "shell/media_files.h"

#include <gtest/gtest.h>

using tunova::shell::isDecodableMediaName;
using tunova::shell::isServableMediaName;

namespace {

struct NameCase {
    const char* name;
    bool servable;
    bool decodable;
};

class MediaNames : public testing::TestWithParam<NameCase> {};

TEST_P(MediaNames, AreJudgedByExtension) {
    const NameCase& c = GetParam();
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(isServableMediaName(name), c.servable) << c.name;
    EXPECT_EQ(isDecodableMediaName(name), c.decodable) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, MediaNames,
                         testing::Values(
                             // The formats the player plays, in any case, with any path in front.
                             NameCase{"/music/a.mp3", true, false}, NameCase{"/music/a.MP3", true, false},
                             NameCase{"/music/a.wav", true, false}, NameCase{"/music/a.flac", true, false},
                             NameCase{"/music/a.m4a", true, false}, NameCase{"/music/a.aac", true, false},
                             NameCase{"/music/a.ogg", true, true}, NameCase{"/music/a.Ogg", true, true},
                             NameCase{"/music/a.oga", true, true}, NameCase{"/מוזיקה/שיר.mp3", true, false},
                             // Companions of a track: its lyrics file and folder covers.
                             NameCase{"/music/a.lrc", true, false}, NameCase{"/music/cover.jpg", true, false},
                             NameCase{"/music/Folder.JPEG", true, false}, NameCase{"/music/cover.png", true, false},
                             NameCase{"/music/cover.webp", true, false},
                             // Everything else a script might ask for.
                             NameCase{"/proc/self/environ", false, false},
                             NameCase{"/home/u/.ssh/id_ed25519", false, false},
                             NameCase{"/home/u/.bashrc", false, false}, NameCase{"/etc/passwd", false, false},
                             NameCase{"/home/u/notes.txt", false, false}, NameCase{"/home/u/a.mp3.bak", false, false},
                             NameCase{"/home/u/a.mp3/", false, false}, NameCase{"/home/u/mp3", false, false},
                             NameCase{"/home/u/a.wma", false, false}, NameCase{"/home/u/a.html", false, false}));

TEST(MediaNames, RefuseANul) {
    const QString cut = QStringLiteral("/etc/passwd") + QChar(0) + QStringLiteral(".mp3");
    EXPECT_FALSE(isServableMediaName(cut));
    const QString cutOgg = QStringLiteral("/etc/passwd") + QChar(0) + QStringLiteral(".ogg");
    EXPECT_FALSE(isDecodableMediaName(cutOgg));
}

}  // namespace
