// The library cache: a rescan of an unchanged library takes its lengths from
// the cache, changed, added and removed files show as they are, a cache file
// that is damaged, locked, foreign or of an older layout is replaced without
// an error, the cache forgets what no library holds any more, and the batch
// tag read answers from it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>
#include <type_traits>

#include "bridge/records.h"
#include "commands/length_source.h"
#include "commands/library_cache.h"
#include "commands/platform.h"
#include "commands/scanner.h"
#include "commands/tag_batch.h"
#include "support.h"

using namespace tunova::commands;
using tunova::test::copyFixture;
using tunova::test::fixtureLength;
using tunova::test::makeDirs;
using tunova::test::readFile;
using tunova::test::TempDir;
using tunova::test::writeFile;

namespace {

// A path under the test's folders, written with '/', in the system's form:
// the form the scan joins paths in, and so the cache's keys.
std::string sys(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

std::string scanJson(const std::string& root, LibraryCache* cache, unsigned threads = 0) {
    ScanOptions options;
    options.cache = cache;
    options.parseThreads = threads;
    auto result = scanDirectory(root, options);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? tunova::bridge::scanJsonText(result.value()) : std::string();
}

const ScannedTrack* findTrack(const ScannedFolder& folder, const std::string& name) {
    for (const auto& t : folder.tracks)
        if (t.name == name) return &t;
    for (const auto& s : folder.subfolders)
        if (const auto* t = findTrack(s, name)) return t;
    return nullptr;
}

ScannedFolder scanWith(const std::string& root, LibraryCache* cache) {
    ScanOptions options;
    options.cache = cache;
    auto result = scanDirectory(root, options);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? std::move(result).value() : ScannedFolder{};
}

// Writes `bytes` (padded with NULs to the file's size) over the file and gives
// it back its modification time, so that only its change time tells it from
// the file it was. The change time is made to move even where the clock's
// tick is coarser than the write: it is what the test looks at.
void rewriteKeepingSizeAndTime(const std::string& path, const std::string& bytes) {
    const auto before = platform::fileStatus(path);
    ASSERT_TRUE(before.ok()) << path;
    std::string padded = bytes;
    padded.resize(static_cast<std::size_t>(before.value().size), '\0');
    for (int attempt = 0; attempt < 200; ++attempt) {
        writeFile(path, padded);
        ASSERT_NO_FATAL_FAILURE(tunova::test::setModifiedNs(path, before.value().modifiedNs));
        const auto after = platform::fileStatus(path);
        ASSERT_TRUE(after.ok()) << path;
        ASSERT_EQ(after.value().size, before.value().size);
        ASSERT_EQ(after.value().modifiedNs, before.value().modifiedNs);
        if (after.value().changedNs != before.value().changedNs) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "the change time of " << path << " did not move";
}

// Edits the cache file in place, from another connection, so that every
// stamp it keeps for `path` carries the file's present change time: the rows
// of lengths and tags, and the folders' packed lengths.
void adoptChangeTime(const std::string& cacheFile, const std::string& path) {
    const auto status = platform::fileStatus(path);
    ASSERT_TRUE(status.ok()) << path;
    const std::int64_t changed = status.value().changedNs;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(cacheFile.c_str(), &db), SQLITE_OK);
    for (const char* sql :
         {"UPDATE lengths SET ctime = ?1 WHERE path = ?2", "UPDATE tags SET ctime = ?1 WHERE path = ?2"}) {
        sqlite3_stmt* update = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &update, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_bind_int64(update, 1, changed);
        sqlite3_bind_blob(update, 2, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(update), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(update);
    }
    std::vector<std::pair<std::string, std::string>> repacked;
    sqlite3_stmt* roots = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT path, lengths FROM roots WHERE lengths IS NOT NULL", -1, &roots, nullptr),
              SQLITE_OK);
    while (sqlite3_step(roots) == SQLITE_ROW) {
        const auto blob = [&](int column) {
            const void* data = sqlite3_column_blob(roots, column);
            return std::string(static_cast<const char*>(data),
                               static_cast<std::size_t>(sqlite3_column_bytes(roots, column)));
        };
        const auto known = KnownLengths::unpack(blob(1));
        if (!known) continue;
        KnownLengths edited;
        for (std::size_t i = 0; i < known->size(); ++i) {
            KnownLength length = known->length(i);
            if (known->path(i) == path) length.stamp.changedNs = changed;
            edited.add(known->path(i), length);
        }
        edited.index();
        repacked.emplace_back(blob(0), edited.pack());
    }
    sqlite3_finalize(roots);
    for (const auto& [root, lengths] : repacked) {
        sqlite3_stmt* update = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE roots SET lengths = ?1 WHERE path = ?2", -1, &update, nullptr),
                  SQLITE_OK);
        sqlite3_bind_blob(update, 1, lengths.data(), static_cast<int>(lengths.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(update, 2, root.data(), static_cast<int>(root.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(update), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(update);
    }
    sqlite3_close(db);
}

// Puts other bytes of the same size into a file, keeping its modification
// time, and has the cache take the file's new change time (nothing can put
// the old one back): to the cache it is then the very file it knows, so an
// answer that still holds the old content came from the cache and not from
// the file.
void swapContentKeepingStamp(const std::string& path, const std::string& bytes, const std::string& cacheFile) {
    rewriteKeepingSizeAndTime(path, bytes);
    adoptChangeTime(cacheFile, path);
}

// A small library: two tracks at the top, one in a subfolder.
struct Library {
    TempDir dir;
    std::string root = dir / "Music";
    std::string cacheFile = dir / "cache/library.sqlite3";
    Library() {
        makeDirs(root + "/Album");
        copyFixture("cbr.mp3", dir, "Music/one.mp3");
        copyFixture("tone.flac", dir, "Music/two.flac");
        copyFixture("vbr.mp3", dir, "Music/Album/three.mp3");
    }
};

}  // namespace

TEST(LibraryCache, SameResultWithAndWithoutTheCache) {
    Library lib;
    const std::string plain = scanJson(lib.root, nullptr);
    LibraryCache cache(lib.cacheFile);
    ASSERT_TRUE(cache.usable());
    // First scan fills the cache, the second answers from it; both threaded
    // and on the walking thread alone.
    for (unsigned threads : {0u, 1u}) {
        EXPECT_EQ(scanJson(lib.root, &cache, threads), plain) << threads;
        EXPECT_EQ(scanJson(lib.root, &cache, threads), plain) << threads;
    }
    EXPECT_EQ(cache.size(), 3u);
}

TEST(LibraryCache, UnchangedFilesAreNotReadChangedAddedAndRemovedShow) {
    Library lib;
    {
        LibraryCache cache(lib.cacheFile);
        scanWith(lib.root, &cache);
    }
    // A new process: the cache is read back from its file.
    LibraryCache cache(lib.cacheFile);
    swapContentKeepingStamp(sys(lib.root + "/one.mp3"), "not audio any more", lib.cacheFile);
    writeFile(lib.root + "/two.flac", readFile(tunova::test::fixturePath("cbr.mp3")));  // changed
    copyFixture("tone.wav", lib.dir, "Music/Album/four.wav");                           // added
    ASSERT_EQ(std::remove((lib.root + "/Album/three.mp3").c_str()), 0);                 // removed

    const ScannedFolder folder = scanWith(lib.root, &cache);
    const auto* one = findTrack(folder, "one");
    const auto* two = findTrack(folder, "two");
    const auto* four = findTrack(folder, "four");
    ASSERT_TRUE(one && two && four);
    // Unchanged by size and time: the cached length, the file not opened.
    EXPECT_NEAR(one->duration, fixtureLength("cbr.mp3"), 0.1);
    EXPECT_NEAR(two->duration, fixtureLength("cbr.mp3"), 0.1);
    EXPECT_NEAR(four->duration, fixtureLength("tone.wav"), 0.01);
    EXPECT_EQ(findTrack(folder, "three"), nullptr);
    // The removed file is forgotten, the added one remembered.
    EXPECT_EQ(cache.size(), 3u);

    // Without the cache the swapped file reads as what it now is.
    const ScannedFolder uncached = scanWith(lib.root, nullptr);
    EXPECT_EQ(findTrack(uncached, "one")->duration, 0.0);
}

// A tag editor that writes as many bytes as there were and puts the old
// modification time back leaves the size and that time as they were; the
// change time still moves, so the cache misses and the file is read again.
TEST(LibraryCache, RewriteThatKeepsSizeAndModificationTimeIsReadAgain) {
    Library lib;
    const std::string tagged = sys(copyFixture("tagged.flac", lib.dir, "Music/tagged.flac"));
    LibraryCache cache(lib.cacheFile);
    scanWith(lib.root, &cache);
    TagBatchOptions options;
    options.cache = &cache;
    ASSERT_EQ(readTagBatch({tagged}, options).at(0).tags.title, "Flac Title");
    ASSERT_EQ(cache.tags(tagged, FileStamp{}), std::nullopt);  // a lookup goes by the whole stamp

    // The title rewritten in place: same length, so same size.
    std::string bytes = readFile(tagged);
    const auto at = bytes.find("Flac Title");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 10, "Flax Title");
    rewriteKeepingSizeAndTime(tagged, bytes);
    // And a track whose bytes are no audio any more, same size and time.
    rewriteKeepingSizeAndTime(sys(lib.root + "/one.mp3"), "not audio any more");

    const auto again = readTagBatch({tagged}, options);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].tags.title, "Flax Title");
    const ScannedFolder folder = scanWith(lib.root, &cache);
    ASSERT_TRUE(findTrack(folder, "one"));
    EXPECT_EQ(findTrack(folder, "one")->duration, 0.0);
    // What was read afresh is what the cache now answers with.
    const auto status = platform::fileStatus(tagged);
    ASSERT_TRUE(status.ok());
    const auto kept =
        cache.tags(tagged, FileStamp{status.value().size, status.value().modifiedNs, status.value().changedNs});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, "Flax Title");
}

// A cache of the layout before the change time was kept is not read, not
// even where its size and modification time match: it is replaced, and the
// files are read again.
TEST(LibraryCache, CacheWithoutChangeTimesIsRebuilt) {
    Library lib;
    const std::string one = sys(lib.root + "/one.mp3");
    const auto status = platform::fileStatus(one);
    ASSERT_TRUE(status.ok()) << one;
    const std::uint64_t size = status.value().size;
    const std::int64_t mtime = status.value().modifiedNs;
    makeDirs(lib.dir / "cache");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(lib.cacheFile.c_str(), &db), SQLITE_OK);
        const std::string older =
            "CREATE TABLE lengths(path BLOB PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT NULL, duration REAL)"
            " WITHOUT ROWID;"
            "CREATE TABLE tags(path BLOB PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT NULL, title TEXT,"
            " artist TEXT, album TEXT, lyrics TEXT, picture INTEGER NOT NULL);"
            "CREATE TABLE roots(path BLOB PRIMARY KEY, scanned INTEGER NOT NULL, lengths BLOB) WITHOUT ROWID;"
            "INSERT INTO lengths VALUES(CAST('" +
            one + "' AS BLOB), " + std::to_string(size) + ", " + std::to_string(mtime) +
            ", 123.0);"
            "PRAGMA application_id = 1416525379; PRAGMA user_version = 2;";
        ASSERT_EQ(sqlite3_exec(db, older.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    LibraryCache cache(lib.cacheFile);
    ASSERT_TRUE(cache.usable());
    EXPECT_EQ(cache.size(), 0u);
    const ScannedFolder folder = scanWith(lib.root, &cache);
    ASSERT_TRUE(findTrack(folder, "one"));
    EXPECT_NEAR(findTrack(folder, "one")->duration, fixtureLength("cbr.mp3"), 0.1);
    EXPECT_EQ(cache.size(), 3u);
}

TEST(LibraryCache, PackedLengthsReadBackOrAreRefused) {
    KnownLengths known;
    known.add("/m/a.mp3", {{10, 20, 30}, 1.5});
    known.add("/m/\xD7\xA9\xD7\x99\xD7\xA8.flac", {{0, -5}, std::numeric_limits<double>::quiet_NaN()});
    known.add("/m/sub/c.wav", {{std::numeric_limits<std::uint64_t>::max(), 1}, 0});
    known.index();
    const std::string packed = known.pack();
    const auto back = KnownLengths::unpack(packed);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), known.size());
    for (std::size_t i = 0; i < known.size(); ++i) {
        const std::size_t found = back->find(known.path(i));
        ASSERT_NE(found, KnownLengths::npos) << known.path(i);
        EXPECT_EQ(back->length(found).stamp, known.length(i).stamp);
        const double was = known.length(i).duration, is = back->length(found).duration;
        EXPECT_TRUE(is == was || (std::isnan(is) && std::isnan(was)));
    }
    EXPECT_EQ(back->find("/m/b.mp3"), KnownLengths::npos);
    // Cut anywhere, or with a byte too many, it is not such a block.
    for (std::size_t cut = 0; cut < packed.size(); ++cut)
        EXPECT_FALSE(KnownLengths::unpack(packed.substr(0, cut))) << cut;
    EXPECT_FALSE(KnownLengths::unpack(packed + "x"));
}

TEST(LibraryCache, RescanReadsTheFolderPackedLengthsAndMendsThem) {
    Library lib;
    const std::string plain = scanJson(lib.root, nullptr);
    LibraryCache cache(lib.cacheFile);
    ASSERT_EQ(scanJson(lib.root, &cache), plain);
    // Another connection changes the cache behind this one's back.
    const auto writeSql = [&](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(lib.cacheFile.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    // Packed lengths that are not sound: the rows answer, and the rescan
    // (which finds nothing changed) packs them anew.
    writeSql("UPDATE roots SET lengths = x'0102'");
    EXPECT_EQ(cache.lengthsUnder(lib.root).known().size(), 3u);
    EXPECT_EQ(scanJson(lib.root, &cache), plain);
    // Without the rows, the packed lengths alone answer.
    writeSql("DELETE FROM lengths");
    EXPECT_EQ(cache.lengthsUnder(lib.root).known().size(), 3u);
    EXPECT_EQ(scanJson(lib.root, &cache), plain);
}

TEST(LibraryCache, ScanOfAnInnerFolderLeavesTheOuterOneRight) {
    Library lib;
    LibraryCache cache(lib.cacheFile);
    scanWith(lib.root, &cache);
    // Changes inside the album are recorded by a scan of the album alone;
    // the library's packed lengths still tell of the files as they were.
    ASSERT_EQ(std::remove((lib.root + "/Album/three.mp3").c_str()), 0);
    copyFixture("tone.wav", lib.dir, "Music/Album/four.wav");
    scanWith(sys(lib.root + "/Album"), &cache);
    EXPECT_EQ(scanJson(lib.root, &cache), scanJson(lib.root, nullptr));
    EXPECT_EQ(cache.size(), 3u);  // one, two, four
    // That rescan found changes, so it packed the lengths anew.
    const FolderLengths read = cache.lengthsUnder(lib.root);
    const KnownLengths& known = read.known();
    EXPECT_EQ(known.size(), 3u);
    EXPECT_NE(known.find(sys(lib.root + "/Album/four.wav")), KnownLengths::npos);
}

TEST(LibraryCache, SpoiledCacheFilesAreReplacedWithoutAnError) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> spoil;
    };
    const auto writeSql = [](const std::string& file, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    const Case cases[] = {
        {"not a database", [](const std::string& f) { writeFile(f, std::string(5000, 'x')); }},
        {"empty file", [](const std::string& f) { writeFile(f, ""); }},
        {"another program's database",
         [&](const std::string& f) {
             std::remove(f.c_str());
             writeSql(f, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('keep out');");
         }},
        {"an older layout of ours", [&](const std::string& f) { writeSql(f, "PRAGMA user_version = 99999"); }},
        {"damaged pages",
         [](const std::string& f) {
             // Keep the header page, scribble over the tables' pages.
             std::string bytes = readFile(f);
             ASSERT_GT(bytes.size(), 4096u);
             for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
             writeFile(f, bytes);
         }},
        {"cut short",
         [](const std::string& f) {
             std::string bytes = readFile(f);
             writeFile(f, bytes.substr(0, 100));
         }},
    };
    for (const auto& c : cases) {
        Library lib;
        const std::string plain = scanJson(lib.root, nullptr);
        {
            LibraryCache cache(lib.cacheFile);
            scanWith(lib.root, &cache);
            // Roll the write-ahead log into the file, so the spoiling below
            // hits the tables themselves.
            ASSERT_TRUE(cache.usable());
        }
        c.spoil(lib.cacheFile);
        LibraryCache cache(lib.cacheFile);
        EXPECT_TRUE(cache.usable()) << c.name;
        EXPECT_EQ(scanJson(lib.root, &cache), plain) << c.name;
        EXPECT_EQ(scanJson(lib.root, &cache), plain) << c.name;
        // Whatever was there, the cache holds this library again.
        EXPECT_EQ(cache.size(), 3u) << c.name;
    }
}

TEST(LibraryCache, LockedCacheIsReplacedWithoutAnError) {
    Library lib;
    const std::string plain = scanJson(lib.root, nullptr);
    {
        LibraryCache cache(lib.cacheFile);
        scanWith(lib.root, &cache);
    }
    // Another process holds the file locked for as long as it likes.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(lib.cacheFile.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(holder);
    {
        LibraryCache cache(lib.cacheFile);
        EXPECT_TRUE(cache.usable());
        EXPECT_EQ(scanJson(lib.root, &cache), plain);
        EXPECT_EQ(cache.size(), 3u);
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

TEST(LibraryCache, UnusableFolderLeavesTheScanWorking) {
    Library lib;
    writeFile(lib.dir / "blocker", "a file where the cache folder should be");
    LibraryCache cache(lib.dir / "blocker/library.sqlite3");
    EXPECT_FALSE(cache.usable());
    EXPECT_EQ(scanJson(lib.root, &cache), scanJson(lib.root, nullptr));
}

// Several walkers share the root's subfolders (as many walkers as subfolders
// here): the tree, the lengths, the progress counts and what the cache
// remembers and forgets are those of a walk on one thread.
TEST(LibraryCache, WalkersOnSeveralThreadsAgreeWithOne) {
    TempDir dir;
    const std::string root = dir / "Music";
    const char* files[][2] = {
        {"cbr.mp3", "Music/top.mp3"},
        {"tone.flac", "Music/A/a1.flac"},
        {"vbr.mp3", "Music/A/a2.mp3"},
        {"tone.wav", "Music/B/Deep/b1.wav"},
        {"cbr.mp3", "Music/C/c1.mp3"},
        {"tone.flac", "Music/D/d1.flac"},
        {"vbr.mp3", "Music/D/node_modules/x.mp3"},
    };
    for (const auto& [fixture, target] : files) {
        makeDirs((dir / target).substr(0, (dir / target).rfind('/')));
        copyFixture(fixture, dir, target);
    }
    makeDirs(root + "/Empty");
    const auto scan = [&](LibraryCache* cache, unsigned threads) {
        ScanOptions options;
        options.cache = cache;
        options.parseThreads = threads;
        std::uint64_t lastFound = 0;
        options.progress = [&](const ScanCounts& counts) { lastFound = counts.tracksFound; };
        auto result = scanDirectory(root, options);
        EXPECT_TRUE(result.ok());
        const std::string text = result.ok() ? tunova::bridge::scanJsonText(result.value()) : std::string();
        // Every track's record ends with this field once.
        std::uint64_t tracks = 0;
        for (auto at = text.find("\"metadataLoaded\""); at != std::string::npos;
             at = text.find("\"metadataLoaded\"", at + 1))
            ++tracks;
        EXPECT_EQ(lastFound, tracks) << "the last progress report counts every track";
        return text;
    };
    LibraryCache one(dir / "one.sqlite3");
    LibraryCache many(dir / "many.sqlite3");
    const std::string plain = scan(nullptr, 1);
    EXPECT_EQ(scan(nullptr, 6), plain);
    EXPECT_EQ(scan(&many, 6), plain);  // fills the cache
    EXPECT_EQ(scan(&many, 6), plain);  // answers from it
    scan(&one, 1);

    ASSERT_EQ(std::remove((root + "/A/a2.mp3").c_str()), 0);
    ASSERT_EQ(std::remove((root + "/C/c1.mp3").c_str()), 0);
    copyFixture("tone.wav", dir, "Music/B/b2.wav");
    writeFile(root + "/D/d1.flac", readFile(tunova::test::fixturePath("cbr.mp3")));
    const std::string changed = scan(nullptr, 1);
    EXPECT_EQ(scan(&one, 1), changed);
    EXPECT_EQ(scan(&many, 6), changed);
    EXPECT_EQ(many.size(), one.size());
    EXPECT_EQ(many.size(), 5u);  // top, a1, b1, b2, d1
}

TEST(LibraryCache, ForgetsLibrariesNoLongerScanned) {
    TempDir dir;
    LibraryCache cache(dir / "library.sqlite3");
    const int libraries = LibraryCache::kKeptRoots + 1;
    for (int i = 0; i < libraries; ++i) {
        const std::string root = dir / ("lib" + std::to_string(i));
        makeDirs(root);
        copyFixture("cbr.mp3", dir, "lib" + std::to_string(i) + "/a.mp3");
        copyFixture("tone.wav", dir, "lib" + std::to_string(i) + "/b.wav");
        scanWith(root, &cache);
    }
    // The first library fell out of the kept ones with its files.
    EXPECT_EQ(cache.size(), static_cast<std::size_t>(2 * LibraryCache::kKeptRoots));
    EXPECT_TRUE(cache.lengthsUnder(dir / "lib0").known().empty());
    EXPECT_EQ(cache.lengthsUnder(dir / ("lib" + std::to_string(libraries - 1))).known().size(), 2u);
    // A folder beside another one whose name starts the same is not inside it.
    EXPECT_TRUE(cache.lengthsUnder(dir / "lib").known().empty());
}

// A scan is recorded only against the lengths read for it: nothing but the
// cache makes them, and they cannot be copied to record a second scan.
static_assert(!std::is_default_constructible_v<FolderLengths>);
static_assert(!std::is_copy_constructible_v<FolderLengths>);
static_assert(!std::is_constructible_v<FolderLengths, std::string, KnownLengths, bool>);

// With a pool the cache's lengths are read only when a lane settles: the
// files met before wait in their lane, then take the cached length when they
// are unchanged and are read otherwise; what no lane met is forgotten.
TEST(LengthSource, FilesMetWhileTheCacheLoadsAreSettledFromIt) {
    Library lib;
    const std::string four = sys(copyFixture("tone.wav", lib.dir, "Music/four.wav"));
    LibraryCache cache(lib.cacheFile);
    scanWith(lib.root, &cache);
    const std::string one = sys(lib.root + "/one.mp3"), two = sys(lib.root + "/two.flac");
    swapContentKeepingStamp(one, "not audio any more", lib.cacheFile);
    writeFile(two, readFile(tunova::test::fixturePath("cbr.mp3")));
    const auto stampOf = [](const std::string& path) {
        const auto status = platform::fileStatus(path);
        EXPECT_TRUE(status.ok()) << path;
        return status.ok() ? FileStamp{status.value().size, status.value().modifiedNs, status.value().changedNs}
                           : FileStamp{};
    };

    LengthSource lengths(2, &cache, lib.root);
    LengthSource::Lane& lane = lengths.lane();
    const LengthTicket cached = lane.lengthOf(one, stampOf(one), true);
    const LengthTicket changed = lane.lengthOf(two, stampOf(two), true);
    const LengthTicket notRegular = lane.lengthOf(sys(lib.root + "/Album"), stampOf(sys(lib.root + "/Album")), false);
    // Nothing is known before the lane settles, so both wait in slots.
    EXPECT_NE(cached.slot, LengthTicket::kNoSlot);
    EXPECT_NE(changed.slot, LengthTicket::kNoSlot);
    lane.settle();
    // Once the lengths are in, an unchanged file is answered at once.
    const LengthTicket atOnce = lane.lengthOf(four, stampOf(four), true);
    EXPECT_EQ(atOnce.slot, LengthTicket::kNoSlot);
    EXPECT_NEAR(atOnce.length, fixtureLength("tone.wav"), 0.01);
    lengths.finish();

    EXPECT_NEAR(lengths.length(cached), fixtureLength("cbr.mp3"), 0.1);  // the cache's, not the file's
    EXPECT_NEAR(lengths.length(changed), fixtureLength("cbr.mp3"), 0.1);
    EXPECT_EQ(lengths.length(notRegular), 0.0);

    // Album/three.mp3 was met by no lane: recording forgets it, and keeps
    // the length read afresh.
    lengths.record();
    EXPECT_EQ(cache.size(), 3u);
    const FolderLengths read = cache.lengthsUnder(lib.root);
    EXPECT_EQ(read.known().find(sys(lib.root + "/Album/three.mp3")), KnownLengths::npos);
    const std::size_t entry = read.known().find(two);
    ASSERT_NE(entry, KnownLengths::npos);
    EXPECT_EQ(read.known().length(entry).stamp, stampOf(two));
}

TEST(TagBatch, AnswersInOrderFromTheFilesAndThenFromTheCache) {
    TempDir dir;
    const std::string flac = copyFixture("tagged.flac", dir);
    const std::string plain = copyFixture("cbr.mp3", dir);
    makeDirs(dir / "folder.mp3");
    const std::vector<std::string> paths = {flac, dir / "missing.mp3", plain, dir / "folder.mp3"};
    LibraryCache cache(dir / "cache.sqlite3");
    TagBatchOptions options;
    options.cache = &cache;

    const auto check = [&](const std::vector<TagBatchEntry>& entries) {
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_FALSE(entries[0].error);
        EXPECT_EQ(entries[0].tags.title, "Flac Title");
        EXPECT_EQ(entries[0].tags.artist, "Flac Artist");
        EXPECT_EQ(entries[0].tags.album, "Flac Album");
        EXPECT_EQ(entries[0].tags.lyrics, "flac lyrics line");
        EXPECT_TRUE(entries[0].tags.hasPicture);
        EXPECT_EQ(entries[1].error, "File not found");
        EXPECT_FALSE(entries[2].error);
        EXPECT_EQ(entries[2].tags, CachedTags{});
        ASSERT_TRUE(entries[3].error);
        EXPECT_NE(entries[3].error->find("os error"), std::string::npos) << *entries[3].error;
    };
    check(readTagBatch(paths));           // no cache
    check(readTagBatch(paths, options));  // read, then stored
    EXPECT_EQ(cache.size(), 2u);
    // From the cache: the file's own bytes no longer matter.
    swapContentKeepingStamp(flac, "", dir / "cache.sqlite3");
    check(readTagBatch(paths, options));
    // A changed file is read again.
    writeFile(plain, readFile(tunova::test::fixturePath("tagged.m4a")));
    const auto changed = readTagBatch({plain}, options);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].tags.title, "M4A Title");
}

// The sorting tags (lists, numbers, texts with any bytes) come back from the
// cache exactly as they were read from the file.
TEST(TagBatch, SortingTagsComeBackFromTheCacheAsRead) {
    TempDir dir;
    const std::vector<std::string> paths = {copyFixture("details.flac", dir), copyFixture("details.m4a", dir),
                                            copyFixture("details-v23.mp3", dir), copyFixture("cbr.mp3", dir)};
    LibraryCache cache(dir / "cache.sqlite3");
    TagBatchOptions options;
    options.cache = &cache;
    const auto read = readTagBatch(paths, options);
    ASSERT_EQ(read.size(), paths.size());
    EXPECT_EQ(read[0].tags.details.genres, (std::vector<std::string>{"Rock", "Jazz"}));
    EXPECT_EQ(read[1].tags.details.trackTotal, 12);
    EXPECT_TRUE(read[3].tags.details.empty());
    for (const auto& path : paths) swapContentKeepingStamp(path, "", dir / "cache.sqlite3");
    const auto cached = readTagBatch(paths, options);
    ASSERT_EQ(cached.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(cached[i].tags, read[i].tags) << paths[i];
}

TEST(TagBatch, AnswersLengthsWhenAskedAlsoForFilesTheCacheKnows) {
    TempDir dir;
    const std::string flac = copyFixture("tagged.flac", dir);
    const std::string mp3 = copyFixture("cbr.mp3", dir);
    const std::vector<std::string> paths = {flac, dir / "missing.mp3", mp3};
    LibraryCache cache(dir / "cache.sqlite3");
    TagBatchOptions options;
    options.cache = &cache;

    // Without the flag no length is read.
    for (const auto& entry : readTagBatch(paths, options)) EXPECT_FALSE(entry.duration);
    ASSERT_EQ(cache.size(), 2u);

    // With it, the files whose tags come from the cache are still measured.
    options.lengths = true;
    for (unsigned threads : {1u, 2u}) {
        options.threads = threads;
        const auto entries = readTagBatch(paths, options);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].tags.title, "Flac Title");
        ASSERT_TRUE(entries[0].duration);
        EXPECT_NEAR(*entries[0].duration, 2.5, 0.05);
        EXPECT_EQ(entries[1].error, "File not found");
        EXPECT_FALSE(entries[1].duration);
        ASSERT_TRUE(entries[2].duration);
        EXPECT_NEAR(*entries[2].duration, 3.0, 0.1);
    }
}

TEST(TagBatch, StopsAtTheBudgetWithAnswersInOrder) {
    TempDir dir;
    const std::string a = copyFixture("tagged.flac", dir, "a.flac");
    const std::string b = copyFixture("tagged.m4a", dir, "b.m4a");
    const std::string c = copyFixture("tagged.ogg", dir, "c.ogg");
    LibraryCache cache(dir / "cache.sqlite3");
    TagBatchOptions options;
    options.cache = &cache;
    ASSERT_EQ(readTagBatch({b}, options).size(), 1u);  // b is known now

    // No time at all: the first file to read is still read, the cached one
    // after it answered, and the answer stops before the next file to read.
    options.budget = std::chrono::milliseconds(0);
    for (unsigned threads : {1u, 2u}) {
        options.threads = threads;
        const std::string fresh = copyFixture("tagged.flac", dir, "fresh" + std::to_string(threads) + ".flac");
        const auto entries = readTagBatch({fresh, b, c}, options);
        ASSERT_EQ(entries.size(), 2u) << threads;
        EXPECT_EQ(entries[0].tags.title, "Flac Title");
        EXPECT_EQ(entries[1].tags.title, "M4A Title");
    }
    EXPECT_TRUE(readTagBatch({}, options).empty());
    (void)a;
}
