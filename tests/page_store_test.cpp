// The page's records: kept across opens, written whole or not at all, and a
// file that is not a store of ours moved aside rather than overwritten.
#include <gtest/gtest.h>

#include <filesystem>

#include "bridge/dispatch.h"
#include "bridge/records.h"
#include "commands/page_store.h"
#include "support.h"

using tunova::bridge::dispatch;
using tunova::bridge::Json;
using tunova::commands::PageStore;
using tunova::test::readFile;
using tunova::test::TempDir;
using tunova::test::writeFile;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Opens a store of its own, so the entries come from the file and not from an object the test
// still holds. A failed read is recorded as a test failure and gives an empty list, so it cannot
// pass unnoticed where a test expects no entries.
Entries readAll(const std::string& file) {
    PageStore store(file);
    auto entries = store.readAll();
    EXPECT_TRUE(entries) << entries.error();
    return entries ? entries.value() : Entries{};
}

}  // namespace

TEST(PageStore, ChangesAreKeptAcrossOpensAndRemovalsRemove) {
    TempDir dir;
    const std::string file = dir / "records/page-store.sqlite3";  // the folder is made
    {
        // The block closes this store before the file is opened again below.
        PageStore store(file);
        ASSERT_TRUE(store.write({{"tunova-queues", "[1]"}, {"theme", "dark"}, {"gone", "x"}}));
        // A string replaces the value already kept, nullopt removes the key, and removing a key
        // that was never there still succeeds.
        ASSERT_TRUE(store.write({{"tunova-queues", "[1,2] שירים"}, {"gone", std::nullopt}, {"never", std::nullopt}}));
    }
    // The vectors are compared in order: "theme" comes first although it was written second.
    EXPECT_EQ(readAll(file), (Entries{{"theme", "dark"}, {"tunova-queues", "[1,2] שירים"}}));
}

TEST(PageStore, AFileThatIsNotAStoreIsMovedAsideNotOverwritten) {
    // The second content starts with SQLite's real 16-byte header, so looking at the header alone
    // would not reveal it. The explicit length keeps the closing NUL, at which a plain C string
    // would end.
    for (const std::string& content : {std::string("not a database at all, but someone's words"),
                                       std::string("SQLite format 3\0", 16) + std::string(4096, '\x7f')}) {
        TempDir dir;
        const std::string file = dir / "page-store.sqlite3";
        writeFile(file, content);
        EXPECT_EQ(readAll(file), Entries{});
        PageStore store(file);
        EXPECT_TRUE(store.write({{"k", "v"}}));
        std::size_t asideCount = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test.
            if (entry.path().filename().string().rfind("page-store.sqlite3.unreadable-", 0) != 0) continue;
            ++asideCount;
            EXPECT_EQ(readFile(entry.path().string()), content);
        }
        // The file was opened twice, by readAll and by the store above, so a count of one also
        // shows that the second open moved nothing aside.
        EXPECT_EQ(asideCount, 1u);
    }
}

TEST(PageStore, TheBridgeCommandsReadAndWriteTheStoreAndRefuseBadChanges) {
    TempDir dir;
    PageStore store(dir / "page-store.sqlite3");
    const auto run = [&](const std::string& command, const Json& args) {
        return dispatch(command, args.dump(), {}, nullptr, &store);
    };
    ASSERT_TRUE(run("page_store_write", Json{{"changes", Json{{"a", "1"}, {"b", "2"}}}}).ok);
    ASSERT_TRUE(run("page_store_write", Json{{"changes", Json{{"b", nullptr}}}}).ok);
    const auto loaded = run("page_store_load", Json::object());
    ASSERT_TRUE(loaded.ok) << loaded.text;
    EXPECT_EQ(Json::parse(loaded.text), (Json{{"a", "1"}}));

    // "a" is a valid change and "c" is not; the load below must still give "1" for "a", so the
    // good half of the call was not applied either.
    const auto badValue = run("page_store_write", Json{{"changes", Json{{"a", "9"}, {"c", 3}}}});
    EXPECT_FALSE(badValue.ok);
    EXPECT_NE(badValue.text.find("expected a string or null"), std::string::npos) << badValue.text;
    EXPECT_FALSE(run("page_store_write", Json{{"changes", Json::array()}}).ok);
    // Nothing of a refused call was written.
    EXPECT_EQ(Json::parse(run("page_store_load", Json::object()).text), (Json{{"a", "1"}}));

    // With no store passed, the command has to answer with an error.
    const auto withoutStore = dispatch("page_store_load", "{}");
    EXPECT_FALSE(withoutStore.ok);
}
