// Faults found by probing the commands as a hostile or unlucky user would:
// pipes and devices where files are expected, paths with NUL, file names
// that are not UTF-8, interrupted writes, hard links, other owners and
// read-only folders. Everything goes through the command table, as the page's
// calls do.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "bridge/dispatch.h"
#include "bridge/records.h"
#include "commands/page_store.h"
#include "commands/scanner.h"
#include "commands/text.h"
#include "support.h"

using tunova::bridge::dispatch;
using tunova::bridge::Json;
using tunova::bridge::Outcome;
using tunova::test::copyFixture;
using tunova::test::readFile;
using tunova::test::TempDir;
using tunova::test::writeFile;

namespace {

std::string args(const Json& object) { return object.dump(); }

std::string pathArgs(const std::string& path) { return args(Json{{"filePath", path}}); }

// Runs one command on a thread of its own and gives up waiting after a long
// while, so that a command that blocks fails the test instead of hanging the
// suite. (Not a timing check: a working command answers at once.)
std::optional<Outcome> dispatchOrGiveUp(const std::string& command, const std::string& argsJson) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto answer = promise->get_future();
    std::thread([promise, command, argsJson] { promise->set_value(dispatch(command, argsJson)); }).detach();
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
    return answer.get();
}

// Lets a reader stuck in opening a named pipe go on (it then reads nothing).
void releasePipe(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

// A Unix socket bound in the folder; the file stays after the descriptor goes.
bool makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

std::size_t countEntries(const std::string& dir) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
    return n;
}

// A process id that no running process has: a child that has ended and been
// reaped.
pid_t deadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void makeOld(const std::string& path) {
    const timespec anHourAgo{::time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Runs `body` in a child process after `enter` (false: the child ends with
// exit code 77) and returns the child's exit code and what the body said.
std::pair<int, std::string> inChild(const std::function<bool()>& enter, const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {-1, "pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (!enter()) ::_exit(77);
        const std::string said = body();
        if (!said.empty() && ::write(pipeFds[1], said.data(), said.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// Runs `body` in a child process as the unprivileged user "nobody" (when the
// tests run as root) and returns what the child's command answered.
Outcome asOtherUser(const std::function<Outcome()>& body) {
    const auto [code, said] = inChild([] { return ::setgid(65534) == 0 && ::setuid(65534) == 0; },
                                      [&] {
                                          const Outcome outcome = body();
                                          return (outcome.ok ? "1" : "0") + outcome.text;
                                      });
    if (code != 0 || said.empty()) return {false, "child failed with status " + std::to_string(code)};
    return {said[0] == '1', said.substr(1)};
}

// Runs `body` in a child process with a small file system of its own (a
// tmpfs of `bytes`, mounted over `dir` in a mount namespace only the child
// sees) and returns what the body found wrong, empty when nothing. Where this
// system allows no namespace for the tests, the answer is nullopt.
std::optional<std::string> onSmallDisk(const std::string& dir, std::size_t bytes,
                                       const std::function<std::string()>& body) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const auto enter = [&] {
        const auto writeMap = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        if (uid == 0) {
            if (::unshare(CLONE_NEWNS) != 0) return false;
        } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeMap("/proc/self/setgroups", "deny") ||
                   !writeMap("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                   !writeMap("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
        const std::string size = "size=" + std::to_string(bytes);
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) == 0;
    };
    const auto [code, found] = inChild(enter, body);
    if (code == 77) return std::nullopt;
    if (code != 0) return "child failed with status " + std::to_string(code);
    return found;
}

}  // namespace

// ---- Reads that must not wait on a pipe or read without end

TEST(Hardening, TextAndLyricsReadsRefusePipesAndDevicesAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "song.lrc").c_str(), 0644), 0);
    ASSERT_TRUE(makeSocket(dir / "socket.txt"));
    struct Case {
        std::string command, path, error, pipe;
    };
    const Case cases[] = {
        {"read_text_file", dir / "pipe.txt", "Not a regular file", dir / "pipe.txt"},
        {"read_lrc_file", dir / "song.mp3", "Not a regular file", dir / "song.lrc"},
        {"read_text_file", dir / "socket.txt", "Not a regular file", ""},
        {"read_text_file", "/dev/zero", "Not a regular file", ""},
        {"read_text_file", dir.path(), "Is a directory (os error 21)", ""},
    };
    for (const auto& c : cases) {
        const auto outcome = dispatchOrGiveUp(c.command, pathArgs(c.path));
        if (!outcome && !c.pipe.empty()) releasePipe(c.pipe);
        ASSERT_TRUE(outcome) << c.command << " " << c.path << " did not return";
        EXPECT_FALSE(outcome->ok) << c.path;
        EXPECT_EQ(outcome->text, c.error) << c.path;
    }
}

TEST(Hardening, OversizedTextAndLyricsFilesAreRefusedUnread) {
    TempDir dir;
    // Sparse files: as large as they say, without taking the space.
    const auto sparse = [&](const std::string& name, off_t size) {
        writeFile(dir / name, "");
        ASSERT_EQ(::truncate((dir / name).c_str(), size), 0);
    };
    sparse("huge.json", (256ll << 20) + 1);
    sparse("song.lrc", (4ll << 20) + 1);
    writeFile(dir / "fits.lrc", std::string(4u << 20, 'a'));
    struct Case {
        std::string command, path;
        bool ok;
    };
    const Case cases[] = {
        {"read_text_file", dir / "huge.json", false},
        {"read_lrc_file", dir / "song.mp3", false},
        {"read_lrc_file", dir / "fits.mp3", true},
    };
    for (const auto& c : cases) {
        const auto outcome = dispatch(c.command, pathArgs(c.path));
        EXPECT_EQ(outcome.ok, c.ok) << c.path;
        // Only the start: a wrong result here is hundreds of megabytes long.
        if (!c.ok) {
            EXPECT_EQ(outcome.text.substr(0, 100), "File too large (os error 27)") << c.path;
        }
    }
}

// ---- Writes only into regular files

TEST(Hardening, TextWritesRefuseAnythingButARegularFileOrANewPath) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0644), 0);
    ASSERT_TRUE(makeSocket(dir / "socket.json"));
    // A device node of our own (the null device's numbers), where allowed.
    const bool haveDevice = ::mknod((dir / "null.json").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::vector<std::string> specials = {dir / "pipe.json", dir / "socket.json"};
    if (haveDevice) specials.push_back(dir / "null.json");
    for (const auto& path : specials) {
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        const auto outcome = dispatch("write_text_file", args(Json{{"filePath", path}, {"content", "x"}}));
        EXPECT_FALSE(outcome.ok) << path;
        EXPECT_EQ(outcome.text, "Not a regular file") << path;
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << path << " was replaced";
        EXPECT_EQ(after.st_ino, before.st_ino) << path << " was replaced";
    }
    EXPECT_EQ(countEntries(dir.path()), specials.size()) << "a temporary file was left behind";
    // A new path and an existing file still work.
    ASSERT_TRUE(dispatch("write_text_file", args(Json{{"filePath", dir / "new.json"}, {"content", "n"}})).ok);
    EXPECT_EQ(readFile(dir / "new.json"), "n");
}

// ---- NUL in a path

TEST(Hardening, PathsWithNulAreRefusedByEveryCommand) {
    TempDir dir;
    writeFile(dir / "n", "existing");
    const std::string nul("\0", 1);
    const std::string cut = dir / ("n" + nul + "ul.txt");
    struct Case {
        std::string command;
        Json arguments;
    };
    const Case cases[] = {
        {"read_text_file", Json{{"filePath", cut}}},
        {"read_text_file", Json{{"filePath", "/etc/hostname" + nul + ".x"}}},
        {"write_text_file", Json{{"filePath", cut}, {"content", "x"}}},
        {"read_lrc_file", Json{{"filePath", dir / ("n" + nul + ".mp3")}}},
        {"parse_metadata_native", Json{{"filePath", cut}}},
        {"write_mp3_tags", Json{{"filePath", cut}, {"tags", Json{{"title", "t"}}}}},
        {"scan_directory_native", Json{{"dirPath", dir.path() + nul + "/x"}}},
        {"show_item_in_folder", Json{{"filePath", cut}}},
    };
    for (const auto& c : cases) {
        const auto outcome = dispatch(c.command, args(c.arguments));
        EXPECT_FALSE(outcome.ok) << c.command;
        EXPECT_NE(outcome.text.find("NUL"), std::string::npos) << c.command << ": " << outcome.text;
        EXPECT_NE(outcome.text.find(c.command), std::string::npos) << outcome.text;
    }
    EXPECT_EQ(readFile(dir / "n"), "existing");
    EXPECT_EQ(countEntries(dir.path()), 1u);
}

// ---- File names that are not UTF-8, end to end

TEST(Hardening, FilesWhoseNamesAreNotUtf8WorkWithEveryCommand) {
    TempDir dir;
    // Latin-1 names, as an old archive or a Windows copy leaves them.
    tunova::test::makeDirs(dir / "Caf\xE9");
    const std::string rawTrack = dir /
                                 "Caf\xE9/\xFC"
                                 "ber.mp3";
    tunova::test::copyFixtureTo("cbr.mp3", rawTrack);
    writeFile(dir /
                  "Caf\xE9/\xFC"
                  "ber.lrc",
              "[00:01.00]la");
    writeFile(dir / "Caf\xE9/list\xFF.json", "[1]");

    const auto scan = dispatch("scan_directory_native", args(Json{{"dirPath", dir.path()}}));
    ASSERT_TRUE(scan.ok) << scan.text;
    const Json tree = Json::parse(scan.text);
    ASSERT_EQ(tree["subfolders"].size(), 1u);
    const Json& track = tree["subfolders"][0]["tracks"][0];
    EXPECT_EQ(track["name"],
              "\xEF\xBF\xBD"
              "ber");  // display names keep U+FFFD
    const std::string id = track["id"];
    EXPECT_EQ(track["path"], id);
    EXPECT_EQ(id.find("\xEF\xBF\xBD"), std::string::npos) << "the id lost the file's bytes";

    // The page only ever hands back what it got.
    const auto metadata = dispatch("parse_metadata_native", pathArgs(id));
    EXPECT_TRUE(metadata.ok) << metadata.text;
    const auto lyrics = dispatch("read_lrc_file", pathArgs(id));
    EXPECT_TRUE(lyrics.ok) << lyrics.text;
    EXPECT_EQ(lyrics.text, "\"[00:01.00]la\"");
    const auto tagged = dispatch("write_mp3_tags", args(Json{{"filePath", id}, {"tags", Json{{"title", "T"}}}}));
    ASSERT_TRUE(tagged.ok) << tagged.text;
    EXPECT_NE(readFile(rawTrack).find("TIT2"), std::string::npos) << "the tag went elsewhere";

    const std::string folder = tree["subfolders"][0]["path"];
    const std::string list = folder + "/list" + "\xEE\xBF\xBF" + ".json";  // 0xFF in its text form
    const auto read = dispatch("read_text_file", pathArgs(list));
    EXPECT_TRUE(read.ok) << read.text;
    EXPECT_EQ(read.text, "\"[1]\"");
    ASSERT_TRUE(dispatch("write_text_file", args(Json{{"filePath", list}, {"content", "[2]"}})).ok);
    EXPECT_EQ(readFile(dir / "Caf\xE9/list\xFF.json"), "[2]");
    EXPECT_EQ(countEntries(dir / "Caf\xE9"), 3u) << "a file was created under another name";
}

TEST(Hardening, ValidUtf8PathsStayExactlyAsTheyAre) {
    TempDir dir;
    // Hebrew, a combining mark, an emoji, and a name that holds characters of
    // the block used for escaped bytes.
    const std::string names[] = {"\xD7\xA9\xD7\x99\xD7\xA8.mp3", "e\xCC\x81.mp3", "\xF0\x9F\x8E\xB5.mp3",
                                 "\xEE\xBE\x80x.mp3", "\xEE\xBF\xBF.mp3"};
    for (const auto& name : names) copyFixture("cbr.mp3", dir, name);
    const auto scan = dispatch("scan_directory_native", args(Json{{"dirPath", dir.path()}}));
    ASSERT_TRUE(scan.ok) << scan.text;
    const Json tree = Json::parse(scan.text);
    ASSERT_EQ(tree["tracks"].size(), std::size(names));
    for (const auto& track : tree["tracks"]) {
        const std::string path = track["path"];
        EXPECT_TRUE(std::filesystem::exists(path)) << path << " is not the file's own path";
        const auto metadata = dispatch("parse_metadata_native", pathArgs(path));
        EXPECT_TRUE(metadata.ok) << path << ": " << metadata.text;
    }
}

// ---- Interrupted writes leave nothing behind for long

TEST(Hardening, StaleTemporaryFilesOfKilledWritesAreClearedByTheNextWrite) {
    TempDir dir;
    const std::string track = copyFixture("cbr.mp3", dir, "song.mp3");
    const std::string gone = std::to_string(deadPid());
    const std::string mine = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool old;
        bool cleared;
    };
    const Case cases[] = {
        {".song.mp3.tunova-" + gone + "-0-123456.tmp", true, true},  // its writer was killed
        {".list.json.tunova-" + gone + "-7-42.tmp", true, true},     // any of our files in the folder
        {".song.mp3.tunova-" + gone + "-1-99.tmp", false, false},    // too fresh to be sure
        {".song.mp3.tunova-" + mine + "-3-99.tmp", true, false},     // its writer still runs
        {".song.mp3.other-" + gone + "-0-1.tmp", true, false},       // not our naming
        {"song.mp3.tunova-" + gone + "-0-1.tmp", true, false},       // not hidden: not ours
    };
    for (const auto& c : cases) {
        writeFile(dir / c.name, std::string(1000, 'x'));
        if (c.old) makeOld(dir / c.name);
    }
    const auto outcome = dispatch("write_mp3_tags", args(Json{{"filePath", track}, {"tags", Json{{"title", "T"}}}}));
    ASSERT_TRUE(outcome.ok) << outcome.text;
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.cleared) << c.name;
}

TEST(Hardening, FailedWritesLeaveNoTemporaryFile) {
    TempDir dir;
    // Recognised as FLAC by its first bytes, but its metadata is cut short:
    // the failure comes after the temporary copy was made.
    const std::string damaged = std::string("fLaC\x00\x00\x00\x22", 8) + std::string(20, '\x01');
    writeFile(dir / "damaged.flac", damaged);
    const auto outcome =
        dispatch("write_mp3_tags", args(Json{{"filePath", dir / "damaged.flac"}, {"tags", Json{{"title", "T"}}}}));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(readFile(dir / "damaged.flac"), damaged);
    EXPECT_EQ(countEntries(dir.path()), 1u);
}

// ---- Replacing users' files without side effects

TEST(Hardening, HardLinkedFilesStayLinkedAndAllNamesSeeTheChange) {
    TempDir dir;
    const std::string track = copyFixture("cbr.mp3", dir, "song.mp3");
    ASSERT_EQ(::link(track.c_str(), (dir / "also.mp3").c_str()), 0);
    writeFile(dir / "list.json", "old");
    ASSERT_EQ(::link((dir / "list.json").c_str(), (dir / "list-link.json").c_str()), 0);

    ASSERT_TRUE(dispatch("write_mp3_tags", args(Json{{"filePath", track}, {"tags", Json{{"title", "Linked"}}}})).ok);
    ASSERT_TRUE(dispatch("write_text_file", args(Json{{"filePath", dir / "list.json"}, {"content", "new"}})).ok);

    const auto title = dispatch("parse_metadata_native", pathArgs(dir / "also.mp3"));
    ASSERT_TRUE(title.ok);
    EXPECT_EQ(Json::parse(title.text)["title"], "Linked");
    EXPECT_EQ(readFile(dir / "list-link.json"), "new");
    for (const char* name : {"song.mp3", "list.json"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u) << name;
    }
    EXPECT_EQ(countEntries(dir.path()), 4u);
}

// A file with a second name is written in place. On a disk with room for the
// prepared copy but not for the track to grow by its new cover, the write
// fails before the first byte of the track changes: both names keep exactly
// the old bytes, and no temporary file is left.
TEST(Hardening, InPlaceTagWritesOnAFullDiskFailWithTheTrackAsItWas) {
    TempDir dir;
    const std::string track = readFile(tunova::test::fixturePath("cbr.mp3"));
    std::string picture = "\xFF\xD8\xFF\xE0";
    for (std::size_t i = 0; picture.size() < 200 * 1024; ++i) picture.push_back(static_cast<char>((i * 7919) >> 5));
    picture += "\xFF\xD9";
    const std::string cover = tunova::commands::base64Encode(picture.data(), picture.size());

    const auto found = onSmallDisk(dir.path(), 4 << 20, [&]() -> std::string {
        writeFile(dir / "song.mp3", track);
        if (::link((dir / "song.mp3").c_str(), (dir / "also.mp3").c_str()) != 0) return "link failed";
        // Leave room for the prepared copy (the track and its cover) and half a cover more.
        struct statvfs fs {};
        if (::statvfs(dir.path().c_str(), &fs) != 0) return "statvfs failed";
        const std::size_t free = fs.f_bavail * fs.f_frsize;
        const std::size_t keep = track.size() + picture.size() * 3 / 2;
        if (free < keep) return "the disk is too small for the test";
        writeFile(dir / "filler", std::string(free - keep, 'x'));

        const Outcome outcome = dispatch(
            "write_mp3_tags", args(Json{{"filePath", dir / "song.mp3"}, {"tags", Json{{"coverImageBase64", cover}}}}));
        std::string wrong;
        if (outcome.ok) wrong += "the write succeeded; ";
        if (outcome.text.find("No space left on device") == std::string::npos)
            wrong += "answer: " + outcome.text + "; ";
        for (const char* name : {"song.mp3", "also.mp3"})
            if (readFile(dir / name) != track) wrong += std::string(name) + " changed; ";
        if (countEntries(dir.path()) != 3u) wrong += "a temporary file was left; ";
        return wrong;
    });
    if (!found) GTEST_SKIP() << "this system gives the tests no mount namespace for a small disk";
    EXPECT_EQ(*found, "");
}

// The page's records on a disk that fills up: the write that finds no room
// fails and says so, the store keeps what it had, and once there is room
// again the next write succeeds and everything is there on the next open.
TEST(Hardening, ThePagesRecordsRecoverOnceAFullDiskHasRoomAgain) {
    TempDir dir;
    const auto found = onSmallDisk(dir.path(), 2 << 20, [&]() -> std::string {
        const std::string file = dir / "page-store.sqlite3";
        std::string wrong;
        {
            tunova::commands::PageStore store(file);
            if (!store.write({{"tunova-lang", "he"}})) return "the first write failed";
            struct statvfs fs {};
            if (::statvfs(dir.path().c_str(), &fs) != 0) return "statvfs failed";
            writeFile(dir / "filler", std::string(fs.f_bavail * fs.f_frsize - 16 * 1024, 'x'));
            const auto refused = store.write({{"tunova-queues", std::string(512 * 1024, 'q')}, {"tunova-lang", "en"}});
            if (refused)
                wrong += "a write with no room succeeded; ";
            else if (refused.error().find("No space left on device") == std::string::npos)
                wrong += "answer: " + refused.error() + "; ";
            const auto kept = store.readAll();
            if (!kept || kept.value() != std::vector<std::pair<std::string, std::string>>{{"tunova-lang", "he"}})
                wrong += "the store changed after the refusal; ";
            ::unlink((dir / "filler").c_str());
            if (!store.write({{"tunova-queues", std::string(512 * 1024, 'q')}, {"tunova-lang", "en"}}))
                wrong += "no write succeeded once there was room; ";
        }
        tunova::commands::PageStore reopened(file);
        const auto all = reopened.readAll();
        if (!all || all.value().size() != 2 || all.value()[0].second != "en" ||
            all.value()[1].second.size() != 512 * 1024)
            wrong += "the later write was not there on the next open; ";
        return wrong;
    });
    if (!found) GTEST_SKIP() << "this system gives the tests no mount namespace for a small disk";
    EXPECT_EQ(*found, "");
}

// A track the user may not read, or one in a folder closed to them, is a
// permission failure: not a track without tags, and not a missing file.
TEST(Hardening, UnreadableTracksAndClosedFoldersAnswerWithThePermissionError) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string unreadable = copyFixture("cbr.mp3", dir, "private.mp3");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0600), 0);
    tunova::test::makeDirs(dir / "closed");
    const std::string inClosed = copyFixture("cbr.mp3", dir, "closed/song.mp3");
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0700), 0);

    const std::pair<const char*, std::string> calls[] = {
        {"parse_metadata_native", pathArgs(unreadable)},
        {"parse_metadata_native", pathArgs(inClosed)},
        {"write_mp3_tags", args(Json{{"filePath", inClosed}, {"tags", Json{{"title", "T"}}}})},
        // Not "not audio": the writer could not look inside.
        {"write_mp3_tags", args(Json{{"filePath", unreadable}, {"tags", Json{{"title", "T"}}}})},
    };
    for (const auto& [command, arguments] : calls) {
        const Outcome outcome = asOtherUser([&] { return dispatch(command, arguments); });
        EXPECT_FALSE(outcome.ok) << command << " " << arguments;
        EXPECT_EQ(outcome.text, "Permission denied (os error 13)") << command << " " << arguments;
    }
    const Outcome missing = dispatch("parse_metadata_native", pathArgs(dir / "gone.mp3"));
    EXPECT_EQ(missing.text, "File not found");
}

TEST(Hardening, FilesOfOtherOwnersAndInReadOnlyFoldersAreWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // A folder "nobody" may change, holding files root owns but lets anyone write.
    tunova::test::makeDirs(dir / "shared");
    ASSERT_EQ(::chmod((dir / "shared").c_str(), 0777), 0);
    // A folder "nobody" may not change, with a file "nobody" may write.
    tunova::test::makeDirs(dir / "locked");
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0755), 0);

    struct Case {
        std::string path;
        bool tags;
    };
    const Case cases[] = {
        {copyFixture("cbr.mp3", dir, "shared/song.mp3"), true},
        {dir / "shared/list.json", false},
        {copyFixture("cbr.mp3", dir, "locked/song.mp3"), true},
        {dir / "locked/list.json", false},
    };
    for (const auto& c : cases) {
        if (!c.tags) writeFile(c.path, "old content, longer than the new");
        ASSERT_EQ(::chmod(c.path.c_str(), 0666), 0);
        const Outcome outcome = asOtherUser([&] {
            return c.tags
                       ? dispatch("write_mp3_tags", args(Json{{"filePath", c.path}, {"tags", Json{{"title", "Mine"}}}}))
                       : dispatch("write_text_file", args(Json{{"filePath", c.path}, {"content", "new"}}));
        });
        EXPECT_TRUE(outcome.ok) << c.path << ": " << outcome.text;
        struct stat st {};
        ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << c.path << " changed owner";
        EXPECT_EQ(st.st_gid, 0u) << c.path << " changed group";
        EXPECT_EQ(st.st_mode & 07777, 0666u) << c.path;
        if (c.tags) {
            const auto title = dispatch("parse_metadata_native", pathArgs(c.path));
            EXPECT_EQ(Json::parse(title.text)["title"], "Mine") << c.path;
        } else {
            EXPECT_EQ(readFile(c.path), "new") << c.path;
        }
    }
    EXPECT_EQ(countEntries(dir / "shared"), 2u);
    EXPECT_EQ(countEntries(dir / "locked"), 2u);
}

// ---- Tag reads and writes of things that are not audio

TEST(Hardening, TagReadsOfPipesDevicesAndFoldersFailClearly) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);
    tunova::test::makeDirs(dir / "x.mp3");
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {dir / "pipe.mp3", "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {dir / "x.mp3", "Is a directory (os error 21)"},
        {dir / "missing.mp3", "File not found"},
    };
    for (const auto& c : cases) {
        const auto outcome = dispatchOrGiveUp("parse_metadata_native", pathArgs(c.path));
        ASSERT_TRUE(outcome) << c.path << " did not return";
        EXPECT_FALSE(outcome->ok) << c.path;
        EXPECT_EQ(outcome->text, c.error) << c.path;
    }
}

TEST(Hardening, TagWritesRefuseFilesThatAreNotAudio) {
    TempDir dir;
    const std::string audio = tunova::test::mpegAudioOnly();
    struct Case {
        std::string name, bytes;
        bool ok;
    };
    const Case cases[] = {
        {"notes.mp3", "Dear diary,\nthis is not a song.\n", false},
        {"picture.mp3", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(2000, '\x01'), false},
        {"empty.mp3", "", false},
        {"zeros.mp3", std::string(100000, '\0'), false},
        // MPEG audio after some leading zeros or junk is still audio.
        {"padded.mp3", std::string(700, '\0') + audio, true},
        {"bare.mp3", audio, true},
    };
    for (const auto& c : cases) {
        writeFile(dir / c.name, c.bytes);
        const auto outcome =
            dispatch("write_mp3_tags", args(Json{{"filePath", dir / c.name}, {"tags", Json{{"title", "T"}}}}));
        EXPECT_EQ(outcome.ok, c.ok) << c.name << ": " << outcome.text;
        if (!c.ok) {
            EXPECT_EQ(outcome.text, "Not an audio file") << c.name;
            EXPECT_TRUE(readFile(dir / c.name) == c.bytes) << c.name << " was changed";
        }
    }
}

// ---- Folders the scan cannot enter leave a trace

namespace {

// Makes `depth` nested folders of long names below `root` without ever
// using a path longer than the system allows, and returns the count made.
int makeDeepTree(const std::string& root, int depth, const std::string& name) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    int made = 0;
    for (; made < depth && fd >= 0; ++made) {
        if (::mkdirat(fd, name.c_str(), 0755) != 0) break;
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0) {
        const int file = ::openat(fd, "deep.mp3", O_WRONLY | O_CREAT, 0644);
        if (file >= 0) ::close(file);
        ::close(fd);
    }
    return made;
}

// Removes what makeDeepTree made, again without long paths.
void removeDeepTree(int parentFd, const std::string& name) {
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        removeDeepTree(fd, name);
        ::unlinkat(fd, "deep.mp3", 0);
        ::close(fd);
    }
    ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

TEST(Hardening, FoldersBeyondThePathLimitAreLoggedNotDroppedSilently) {
    TempDir dir;
    const std::string name(200, 'd');
    ASSERT_EQ(makeDeepTree(dir.path(), 30, name), 30);  // about 6 KB of path, over the 4 KB limit
    std::vector<std::string> warnings;
    tunova::commands::ScanOptions options;
    options.parseThreads = 1;
    options.warning = [&](const std::string& text) { warnings.push_back(text); };
    const auto result = tunova::commands::scanDirectory(dir.path(), options);
    const int rootFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    removeDeepTree(rootFd, name);
    ::close(rootFd);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Folder left out of the scan: " + dir.path() + "/" + name + "/", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find("File name too long (os error 36)"), std::string::npos) << warnings[0];
}
