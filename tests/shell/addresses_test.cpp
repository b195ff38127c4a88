// The app scheme's address forms: what the page builds for a local path, and
// how the host turns an address back into a path (or refuses it).

#include "shell/addresses.h"

#include <gtest/gtest.h>

using tunova::shell::AddressKind;
using tunova::shell::contentTypeFor;
using tunova::shell::fileAddress;
using tunova::shell::isAppUrl;
using tunova::shell::parseAddress;

namespace {

// One row of the table: an address as the page would send it, the kind it must be given, and the
// decoded path. The path is compared for every kind except Invalid, so in a refused row it has no
// effect.
struct ParseCase {
    const char* url;
    AddressKind kind;
    const char* path;
};

// Holds no state; it only carries the row, so each row runs as a test of its own and one that
// fails does not stop the others.
class ParseAddress : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseAddress, ClassifiesAndDecodes) {
    const ParseCase& c = GetParam();
    // The literals are read as UTF-8 on both sides, since some expected paths hold Hebrew.
    const auto address = parseAddress(QUrl(QString::fromUtf8(c.url)));
    EXPECT_EQ(address.kind, c.kind) << c.url;
    if (c.kind != AddressKind::Invalid) {
        EXPECT_EQ(address.path, QString::fromUtf8(c.path)) << c.url;
    }
}

// Decoding happens once and per segment: "x%231%25.mp3" becomes "x#1%.mp3", and an encoded "?" or
// "#" stays part of the name instead of starting a query or fragment. A path gets its leading
// slash back ("file/home/u" gives "/home/u"), but one that starts with a drive does not
// ("file/C%3A/Music" gives "C:/Music"). Relative segments are refused both plain and
// percent-encoded, and the right host is not enough when the scheme differs or a port is given.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseAddress,
    testing::Values(
        // Page files: "/" is the document, anything else a resource path.
        ParseCase{"tunova://app/", AddressKind::Page, "index.html"},
        ParseCase{"tunova://app/assets/index-abc.js", AddressKind::Page, "assets/index-abc.js"},
        ParseCase{"tunova://app/favicon.svg?v=2", AddressKind::Page, "favicon.svg"},
        // A cover address: the file by its path, the version only in the query.
        ParseCase{"tunova://app/cover/m/a%20b/x%231.mp3?v=12-34", AddressKind::Cover, "/m/a b/x#1.mp3"},
        ParseCase{"tunova://app/cover/m/../etc/passwd.mp3?v=1", AddressKind::Invalid, ""},
        ParseCase{"tunova://app/probe/vorbis.ogg", AddressKind::Probe, ""},
        // Local files, each segment encodeURIComponent-ed by the page.
        ParseCase{"tunova://app/file/home/u/a%20b/x%231%25.mp3", AddressKind::File, "/home/u/a b/x#1%.mp3"},
        ParseCase{"tunova://app/file/music/%D7%A9%D7%99%D7%A8.flac", AddressKind::File, "/music/שיר.flac"},
        ParseCase{"tunova://app/file/m/it's%20(live)!.mp3", AddressKind::File, "/m/it's (live)!.mp3"},
        ParseCase{"tunova://app/file/m/a%3Fb%26c.mp3", AddressKind::File, "/m/a?b&c.mp3"},
        ParseCase{"tunova://app/file/m/back%5Cslash.mp3", AddressKind::File, "/m/back\\slash.mp3"},
        ParseCase{"tunova://app/file/C%3A/Music/a.mp3", AddressKind::File, "C:/Music/a.mp3"},
        ParseCase{"tunova://app/decoded/m/song.ogg", AddressKind::Decoded, "/m/song.ogg"},
        // Refused: other origins, relative segments, empty segments, NUL.
        ParseCase{"tunova://other/file/m/a.mp3", AddressKind::Invalid, ""},
        ParseCase{"https://app/file/m/a.mp3", AddressKind::Invalid, ""},
        ParseCase{"tunova://app:81/index.html", AddressKind::Invalid, ""},
        ParseCase{"tunova://app/file/m/%2E%2E/etc/passwd", AddressKind::Invalid, ""},
        ParseCase{"tunova://app/file/m/./a.mp3", AddressKind::Invalid, ""},
        ParseCase{"tunova://app/file/m//a.mp3", AddressKind::Invalid, ""},
        ParseCase{"tunova://app/file/", AddressKind::Invalid, ""},
        ParseCase{"tunova://app/file/m/a%00.mp3", AddressKind::Invalid, ""},
        ParseCase{"tunova://app/assets/%2E%2E/secret", AddressKind::Invalid, ""}));

// The paths hold characters that have a meaning of their own in a URL: in "c#d%e.mp3" a bare "#"
// would cut the path short and a bare "%" would look like the start of an escape. Each must come
// back unchanged.
TEST(FileAddress, RoundTripsThroughParse) {
    const char* paths[] = {"/home/u/Music/a b/c#d%e.mp3", "/m/שיר אהבה.ogg", "/m/[x] {y} +z=.flac",
                           "/m/it's (live)!.wav", "C:/Music/x.m4a"};
    for (const char* p : paths) {
        const QString path = QString::fromUtf8(p);
        // The flag only changes the kind of address; the path that comes back is the same for
        // both.
        for (bool decoded : {false, true}) {
            const QUrl url = fileAddress(path, decoded);
            EXPECT_TRUE(isAppUrl(url)) << p;
            // Goes through the fully encoded text instead of handing the QUrl over, so the parse
            // starts from what would really travel as an address.
            const auto back = parseAddress(QUrl(url.toString(QUrl::FullyEncoded)));
            EXPECT_EQ(back.kind, decoded ? AddressKind::Decoded : AddressKind::File) << p;
            EXPECT_EQ(back.path, path) << p;
        }
    }
}

// Backslashes become segment separators and the drive's colon is escaped. Such a path therefore
// does not come back letter for letter: parsing gives the form with forward slashes, as in the
// table's "C:/Music/a.mp3" row.
TEST(FileAddress, WindowsPathsTravelWithForwardSlashes) {
    EXPECT_EQ(fileAddress(QStringLiteral("C:\\Music\\a b.mp3")).toString(QUrl::FullyEncoded),
              QStringLiteral("tunova://app/file/C%3A/Music/a%20b.mp3"));
}

// The type is found from the name alone, so none of these files has to exist. Case does not matter
// ("a.MP3" is audio/mpeg), .opus shares its type with .ogg, and a name without an extension falls
// back to application/octet-stream.
TEST(ContentType, ByExtension) {
    const std::pair<const char*, const char*> cases[] = {{"index.html", "text/html"},
                                                         {"assets/a.js", "text/javascript"},
                                                         {"a.css", "text/css"},
                                                         {"icon.png", "image/png"},
                                                         {"icons.svg", "image/svg+xml"},
                                                         {"/m/a.MP3", "audio/mpeg"},
                                                         {"/m/a.flac", "audio/flac"},
                                                         {"/m/a.m4a", "audio/mp4"},
                                                         {"/m/a.aac", "audio/aac"},
                                                         {"/m/a.wav", "audio/wav"},
                                                         {"/m/a.ogg", "audio/ogg"},
                                                         {"/m/a.opus", "audio/ogg"},
                                                         {"/m/no-extension", "application/octet-stream"}};
    for (const auto& [path, type] : cases)
        EXPECT_EQ(contentTypeFor(QString::fromUtf8(path)), QString::fromLatin1(type)) << path;
}

}  // namespace
