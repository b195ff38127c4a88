// The library watcher on a real folder with real inotify: bursts settle in one
// message, renames and moves are paired, rewrites and removals are told, and
// with too few watches it falls back to comparing now and then.
#include "shell/library_watcher.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;
using tunova::shell::LibraryWatcher;

namespace {

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class LibraryWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = fs::path(dir.path().toStdString()) / "Music";
        writeFile(root / "a.mp3", "one");
        writeFile(root / "Album" / "b.mp3", "two");
        writeFile(root / "Album" / "notes.txt", "not audio");
        writeFile(root / "Other" / "c.mp3", "three");
    }

    // Starts watching and gives the spy on its messages.
    std::unique_ptr<QSignalSpy> start(LibraryWatcher& watcher) {
        auto spy = std::make_unique<QSignalSpy>(&watcher, &LibraryWatcher::changed);
        watcher.watch(QString::fromStdString(root.string()));
        return spy;
    }

    // The next message, or null after 3 s.
    static json next(QSignalSpy& spy) {
        if (spy.isEmpty() && !spy.wait(3000)) return nullptr;
        return json::parse(spy.takeFirst().at(0).toString().toStdString());
    }

    static std::set<std::string> paths(const json& list, const char* key = nullptr) {
        std::set<std::string> out;
        for (const auto& item : list)
            out.insert(key                ? item.at(key).get<std::string>()
                       : item.is_string() ? item.get<std::string>()
                                          : item.at("path").get<std::string>());
        return out;
    }

    std::string at(const std::string& rel) const { return (root / rel).string(); }

    QTemporaryDir dir;
    fs::path root;
};

TEST_F(LibraryWatcherTest, ABurstInANewFolderSettlesInOneMessage) {
    LibraryWatcher watcher;
    auto spy = start(watcher);
    std::set<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        const std::string rel = "New Album/CD 1/track " + std::to_string(i) + ".mp3";
        writeFile(root / rel, "x");
        expected.insert(at(rel));
    }
    writeFile(root / "New Album" / "cover.jpg", "not audio");
    const json delta = next(*spy);
    ASSERT_FALSE(delta.is_null());
    std::set<std::string> added;
    for (const auto& item : delta["added"]) added.insert(item["track"]["path"].get<std::string>());
    EXPECT_EQ(added, expected);
    // The folders from below the root down to the track's.
    const json& folders = delta["added"][0]["folders"];
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0]["name"], "New Album");
    EXPECT_EQ(folders[0]["path"], at("New Album"));
    EXPECT_EQ(folders[1]["path"], at("New Album/CD 1"));
    EXPECT_EQ(delta["added"][0]["track"]["metadataLoaded"], false);
    EXPECT_TRUE(delta["removed"].empty());
    EXPECT_FALSE(spy->wait(1200)) << "a second message for the same burst";
}

TEST_F(LibraryWatcherTest, RenamesAndMovesKeepTheFileAndEditsAndRemovalsAreTold) {
    LibraryWatcher watcher;
    // What the scan cache is told, path by path.
    std::set<std::string> fresh, goneFiles;
    watcher.setCacheUpdate([&](const std::string& cacheRoot, tunova::commands::ScanChanges changes) {
        EXPECT_EQ(cacheRoot, root.string());
        for (const auto& f : changes.fresh) fresh.insert(f.first);
        goneFiles.insert(changes.gone.begin(), changes.gone.end());
    });
    auto spy = start(watcher);
    fs::rename(root / "a.mp3", root / "a renamed.mp3");              // in its folder
    fs::rename(root / "Album" / "b.mp3", root / "Other" / "b.mp3");  // to another folder
    fs::rename(root / "Other" / "c.mp3", root / "c.txt");            // no longer audio: gone
    const json delta = next(*spy);
    ASSERT_FALSE(delta.is_null());
    std::set<std::pair<std::string, std::string>> renamed;
    for (const auto& item : delta["renamed"])
        renamed.emplace(item["from"].get<std::string>(), item["track"]["path"].get<std::string>());
    EXPECT_EQ(renamed, (std::set<std::pair<std::string, std::string>>{{at("a.mp3"), at("a renamed.mp3")},
                                                                      {at("Album/b.mp3"), at("Other/b.mp3")}}));
    EXPECT_EQ(paths(delta["removed"]), std::set<std::string>{at("Other/c.mp3")});
    EXPECT_TRUE(delta["added"].empty());
    EXPECT_EQ(fresh, (std::set<std::string>{at("a renamed.mp3"), at("Other/b.mp3")}));
    EXPECT_EQ(goneFiles, (std::set<std::string>{at("a.mp3"), at("Album/b.mp3"), at("Other/c.mp3")}));

    // A rewrite in place (another program's new tags), a new file with the
    // bytes of a removed one (not the same file), and a folder deleted whole.
    writeFile(root / "a renamed.mp3", "one, retagged");
    fs::remove(root / "Other" / "b.mp3");
    writeFile(root / "Album" / "b.mp3", "two");
    writeFile(root / "Gone" / "d.mp3", "four");
    const json more = next(*spy);
    ASSERT_FALSE(more.is_null());
    EXPECT_EQ(paths(more["changed"]), std::set<std::string>{at("a renamed.mp3")});
    EXPECT_EQ(more["changed"][0]["size"], 13);
    EXPECT_EQ(paths(more["removed"]), std::set<std::string>{at("Other/b.mp3")});
    std::set<std::string> added;
    for (const auto& item : more["added"]) added.insert(item["track"]["path"].get<std::string>());
    EXPECT_EQ(added, (std::set<std::string>{at("Album/b.mp3"), at("Gone/d.mp3")}));
    EXPECT_TRUE(more["renamed"].empty());
    fs::remove_all(root / "Gone");
    json gone = next(*spy);
    ASSERT_FALSE(gone.is_null());
    EXPECT_EQ(paths(gone["removed"]), std::set<std::string>{at("Gone/d.mp3")});
}

TEST_F(LibraryWatcherTest, AFolderMovedWithinTheLibraryIsStillWatchedAtItsNewPlace) {
    LibraryWatcher watcher;
    auto spy = start(watcher);
    fs::rename(root / "Album", root / "Other" / "Album");
    const json delta = next(*spy);
    ASSERT_FALSE(delta.is_null());
    ASSERT_EQ(delta["renamed"].size(), 1u);
    EXPECT_EQ(delta["renamed"][0]["from"], at("Album/b.mp3"));
    EXPECT_EQ(delta["renamed"][0]["track"]["path"], at("Other/Album/b.mp3"));
    writeFile(root / "Other" / "Album" / "e.mp3", "five");
    const json later = next(*spy);
    ASSERT_FALSE(later.is_null());
    ASSERT_EQ(later["added"].size(), 1u);
    EXPECT_EQ(later["added"][0]["track"]["path"], at("Other/Album/e.mp3"));
}

TEST_F(LibraryWatcherTest, WithTooFewWatchesTheLibraryIsComparedPeriodically) {
    LibraryWatcher watcher(LibraryWatcher::Options{
        .quietMs = 400, .maxDelayMs = 1500, .pollMs = 300, .missingPollMs = 300, .watchLimit = 2});
    auto spy = start(watcher);
    EXPECT_TRUE(watcher.polling());
    fs::remove(root / "Other" / "c.mp3");
    writeFile(root / "Album" / "f.mp3", "six");
    const json delta = next(*spy);
    ASSERT_FALSE(delta.is_null());
    EXPECT_EQ(paths(delta["removed"]), std::set<std::string>{at("Other/c.mp3")});
    ASSERT_EQ(delta["added"].size(), 1u);
    EXPECT_EQ(delta["added"][0]["track"]["path"], at("Album/f.mp3"));
}

TEST_F(LibraryWatcherTest, AFolderMissingOrGoneIsToldOfAndNotReportedEmpty) {
    const fs::path moved = root.parent_path() / "Unplugged";
    fs::rename(root, moved);
    LibraryWatcher watcher(
        LibraryWatcher::Options{.quietMs = 400, .maxDelayMs = 1500, .pollMs = 30000, .missingPollMs = 200});
    QSignalSpy online(&watcher, &LibraryWatcher::online);
    QSignalSpy offline(&watcher, &LibraryWatcher::offline);
    auto spy = start(watcher);
    EXPECT_FALSE(online.wait(500));
    fs::rename(moved, root);
    ASSERT_TRUE(online.wait(3000));
    EXPECT_EQ(json::parse(online.takeFirst().at(0).toString().toStdString())["root"], root.string());
    // Watched from then on.
    writeFile(root / "g.mp3", "seven");
    const json delta = next(*spy);
    ASSERT_FALSE(delta.is_null());
    ASSERT_EQ(delta["added"].size(), 1u);

    // Unplugged while watched: told as gone, its files not reported removed.
    fs::rename(root, moved);
    ASSERT_TRUE(offline.wait(3000));
    EXPECT_EQ(json::parse(offline.takeFirst().at(0).toString().toStdString())["root"], root.string());
    fs::rename(moved, root);
    ASSERT_TRUE(online.wait(3000));
    EXPECT_TRUE(spy->isEmpty()) << spy->first().at(0).toString().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
