#include "library_cache.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

namespace tunova::commands {

namespace {

// Marks the database as this player's ("TnvC"), so another program's file at
// the same place is recognised and replaced rather than written into.
constexpr int kApplicationId = 0x546E7643;
// The layout of the tables and the meaning of what they hold. Raise it when
// either changes, also when the length or tag readers learn to read a file
// differently: an older cache is then rebuilt instead of answering with what
// the old readers found.
constexpr int kFormat = 2;

// Lengths and tags are kept apart: a rescan reads every length under the
// library's folder, and that range stays compact (clustered by path, no
// lyrics in between) when the tags live in a table of their own.
constexpr const char* kSchema = R"sql(
CREATE TABLE lengths(
  path BLOB PRIMARY KEY,
  size INTEGER NOT NULL,
  mtime INTEGER NOT NULL,
  duration REAL
) WITHOUT ROWID;
CREATE TABLE tags(
  path BLOB PRIMARY KEY,
  size INTEGER NOT NULL,
  mtime INTEGER NOT NULL,
  title TEXT,
  artist TEXT,
  album TEXT,
  lyrics TEXT,
  picture INTEGER NOT NULL
);
CREATE TABLE roots(
  path BLOB PRIMARY KEY,
  scanned INTEGER NOT NULL,
  lengths BLOB
) WITHOUT ROWID;
)sql";

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// A folder's key: its path without separators at the end.
std::string folderKey(std::string root) {
    while (root.size() > 1 && root.back() == kSeparator) root.pop_back();
    return root;
}

// The keys of everything inside the folder `root`: [prefix, end).
std::pair<std::string, std::string> rangeUnder(std::string root) {
    root = folderKey(std::move(root));
    std::string prefix = root + kSeparator;
    std::string end = root + static_cast<char>(kSeparator + 1);
    return {std::move(prefix), std::move(end)};
}

void bindBlob(sqlite3_stmt* s, int index, std::string_view bytes) {
    sqlite3_bind_blob(s, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void bindText(sqlite3_stmt* s, int index, const std::optional<std::string>& text) {
    if (text)
        sqlite3_bind_text(s, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(s, index);
}

std::string columnBytes(sqlite3_stmt* s, int column) {
    const void* data = sqlite3_column_blob(s, column);
    const int size = sqlite3_column_bytes(s, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> columnText(sqlite3_stmt* s, int column) {
    if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

// Finalizes a statement when it goes out of scope.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

// Errors that mean the file is not a sound cache of ours: damaged, not a
// database, or tables other than ours (our SQL never fails otherwise).
bool meansRebuild(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR ||
           primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH;
}

}  // namespace

void KnownLengths::add(std::string_view path, const KnownLength& length) {
    entries_.push_back(Entry{text_.size(), path.size(), length});
    text_.append(path);
}

void KnownLengths::index() {
    std::size_t capacity = 16;
    while (capacity < 2 * entries_.size()) capacity *= 2;
    slots_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        std::size_t i = std::hash<std::string_view>{}(path(e)) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(e + 1);
    }
}

std::size_t KnownLengths::find(std::string_view wanted) const {
    if (slots_.empty()) return npos;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(wanted)&mask; slots_[i] != 0; i = (i + 1) & mask)
        if (path(slots_[i] - 1) == wanted) return slots_[i] - 1;
    return npos;
}

std::string_view KnownLengths::path(std::size_t entry) const {
    return std::string_view(text_).substr(entries_[entry].offset, entries_[entry].size);
}

namespace {

// A packed entry: size, modification time, length, and the path's size; the
// paths follow all the entries, one after another.
constexpr std::size_t kPackedEntry = 8 + 8 + 8 + 4;

template <class T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T take(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

std::string KnownLengths::pack() const {
    std::string out;
    out.reserve(8 + entries_.size() * kPackedEntry + text_.size());
    put<std::uint64_t>(out, entries_.size());
    for (const auto& e : entries_) {
        put<std::uint64_t>(out, e.length.stamp.size);
        put<std::int64_t>(out, e.length.stamp.modifiedNs);
        put<double>(out, e.length.duration);
        put<std::uint32_t>(out, static_cast<std::uint32_t>(e.size));
    }
    out += text_;
    return out;
}

std::optional<KnownLengths> KnownLengths::unpack(std::string_view bytes) {
    if (bytes.size() < 8) return std::nullopt;
    const auto count = take<std::uint64_t>(bytes.data());
    if (count > (bytes.size() - 8) / kPackedEntry) return std::nullopt;
    const std::string_view text = bytes.substr(8 + count * kPackedEntry);
    KnownLengths known;
    known.entries_.reserve(count);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char* at = bytes.data() + 8 + i * kPackedEntry;
        KnownLength length{{take<std::uint64_t>(at), take<std::int64_t>(at + 8)}, take<double>(at + 16)};
        const std::size_t size = take<std::uint32_t>(at + 24);
        if (size > text.size() - offset) return std::nullopt;
        known.entries_.push_back(Entry{offset, size, length});
        offset += size;
    }
    if (offset != text.size()) return std::nullopt;
    known.text_.assign(text);
    known.index();
    return known;
}

LibraryCache::LibraryCache(std::string file) : file_(std::move(file)) {
    if (tryOpen()) return;
    openFresh();
}

LibraryCache::~LibraryCache() { close(); }

void LibraryCache::close() {
    sqlite3_finalize(tagsQuery_);
    tagsQuery_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool LibraryCache::openFresh() {
    close();
    // The old file goes with its journals. On a damaged or foreign file that
    // is the whole point; on one another process holds locked, that process
    // keeps its own copy and this one starts anew beside it.
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file_ + suffix, ignored);
    if (tryOpen()) return true;
    close();
    return false;
}

bool LibraryCache::tryOpen() {
    close();
    std::error_code ignored;
    const auto folder = std::filesystem::path(file_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    // One thread at a time uses the connection, so SQLite's own locking of it
    // on every call is not needed.
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Waiting longer for a lock than a start-up can afford is pointless: the
    // cache is then replaced.
    sqlite3_busy_timeout(db_, 250);

    const auto pragma = [this](const char* sql) -> std::optional<long long> {
        Statement st;
        if (sqlite3_prepare_v2(db_, sql, -1, &st.s, nullptr) != SQLITE_OK) return std::nullopt;
        if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
        return sqlite3_column_int64(st.s, 0);
    };
    const auto appId = pragma("PRAGMA application_id");
    const auto format = pragma("PRAGMA user_version");
    const auto tables = pragma("SELECT count(*) FROM sqlite_master");
    if (!appId || !format || !tables) return false;  // not a database, damaged, or locked

    if (*appId == 0 && *format == 0 && *tables == 0) {
        // A new, empty file: lay out the tables.
        const std::string create = "BEGIN IMMEDIATE;" + std::string(kSchema) +
                                   "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                   ";PRAGMA user_version=" + std::to_string(kFormat) + ";COMMIT;";
        if (sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    } else if (*appId != kApplicationId || *format != kFormat) {
        return false;  // another program's database, or an older layout of ours
    }
    // Write-ahead logging keeps each stored batch to one short append. A file
    // system that cannot do it keeps the ordinary journal, which works too.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    tagsQuery_ = prepare("SELECT size, mtime, title, artist, album, lyrics, picture FROM tags WHERE path = ?1");
    return tagsQuery_ != nullptr;
}

sqlite3_stmt* LibraryCache::prepare(const char* sql) {
    if (!db_) return nullptr;
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return s;
}

void LibraryCache::failed(int code) {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (meansRebuild(code)) openFresh();
}

KnownLengths LibraryCache::lengthsUnder(const std::string& root) {
    packedRoot_.clear();
    if (!db_) return {};
    const std::string rootKey = folderKey(root);
    {
        // The lengths as the last scan of this very folder left them.
        Statement st;
        st.s = prepare("SELECT lengths FROM roots WHERE path = ?1");
        if (!st) {
            failed(sqlite3_errcode(db_));
            return {};
        }
        bindBlob(st.s, 1, rootKey);
        if (sqlite3_step(st.s) == SQLITE_ROW && sqlite3_column_type(st.s, 0) == SQLITE_BLOB) {
            const void* packed = sqlite3_column_blob(st.s, 0);
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st.s, 0));
            if (auto known = KnownLengths::unpack(std::string_view(static_cast<const char*>(packed), size))) {
                packedRoot_ = rootKey;
                return std::move(*known);
            }
        }
    }
    KnownLengths known;
    if (const int rc = readLengths(rootKey, known); rc != SQLITE_OK) {
        // A half-read answer would make files look new, never wrong; but a
        // damaged file is better replaced now.
        failed(rc);
        return {};
    }
    return known;
}

int LibraryCache::readLengths(const std::string& root, KnownLengths& known) {
    Statement st;
    st.s = prepare("SELECT path, size, mtime, duration FROM lengths WHERE path >= ?1 AND path < ?2");
    if (!st) return sqlite3_errcode(db_);
    const auto [from, to] = rangeUnder(root);
    bindBlob(st.s, 1, from);
    bindBlob(st.s, 2, to);
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        KnownLength entry;
        entry.stamp.size = static_cast<std::uint64_t>(sqlite3_column_int64(st.s, 1));
        entry.stamp.modifiedNs = sqlite3_column_int64(st.s, 2);
        // SQLite keeps a length that is not a number as NULL.
        entry.duration = sqlite3_column_type(st.s, 3) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                                     : sqlite3_column_double(st.s, 3);
        const void* path = sqlite3_column_blob(st.s, 0);
        known.add(std::string_view(static_cast<const char*>(path), path ? sqlite3_column_bytes(st.s, 0) : 0), entry);
    }
    if (rc != SQLITE_DONE) return rc;
    known.index();
    return SQLITE_OK;
}

void LibraryCache::recordScan(const std::string& root, const std::vector<std::pair<std::string, KnownLength>>& fresh,
                              const std::vector<std::string>& gone) {
    if (!db_) return;
    const std::string rootKey = folderKey(root);
    const bool changed = !fresh.empty() || !gone.empty();
    // Whether the scan's lengths came packed (and sound), and whether the
    // folder is the one scanned last.
    const bool packed = packedRoot_ == rootKey;
    bool latest = false;
    {
        Statement last;
        last.s = prepare("SELECT scanned = (SELECT max(scanned) FROM roots) FROM roots WHERE path = ?1");
        if (!last) return failed(sqlite3_errcode(db_));
        bindBlob(last.s, 1, rootKey);
        latest = sqlite3_step(last.s) == SQLITE_ROW && sqlite3_column_int(last.s, 0) != 0;
    }
    // An unchanged library scanned again writes nothing at all.
    if (!changed && latest && packed) return;
    const auto run = [this](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    };
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);

    Statement upsert, remove, removeTags, touchRoot, trimRoots, listRoots;
    upsert.s = prepare("INSERT OR REPLACE INTO lengths(path, size, mtime, duration) VALUES(?1, ?2, ?3, ?4)");
    remove.s = prepare("DELETE FROM lengths WHERE path = ?1");
    removeTags.s = prepare("DELETE FROM tags WHERE path = ?1");
    touchRoot.s = prepare(
        "INSERT INTO roots(path, scanned) VALUES(?1, (SELECT coalesce(max(scanned), 0) + 1 FROM roots)) "
        "ON CONFLICT(path) DO UPDATE SET scanned = excluded.scanned");
    trimRoots.s =
        prepare("DELETE FROM roots WHERE path NOT IN (SELECT path FROM roots ORDER BY scanned DESC LIMIT ?1)");
    listRoots.s = prepare("SELECT path FROM roots");
    if (!upsert || !remove || !removeTags || !touchRoot || !trimRoots || !listRoots)
        return failed(sqlite3_errcode(db_));

    for (const auto& [path, entry] : fresh) {
        bindBlob(upsert.s, 1, path);
        sqlite3_bind_int64(upsert.s, 2, static_cast<sqlite3_int64>(entry.stamp.size));
        sqlite3_bind_int64(upsert.s, 3, entry.stamp.modifiedNs);
        sqlite3_bind_double(upsert.s, 4, entry.duration);
        if ((rc = run(upsert.s)) != SQLITE_OK) return failed(rc);
    }
    for (const auto& path : gone) {
        bindBlob(remove.s, 1, path);
        if ((rc = run(remove.s)) != SQLITE_OK) return failed(rc);
        bindBlob(removeTags.s, 1, path);
        if ((rc = run(removeTags.s)) != SQLITE_OK) return failed(rc);
    }
    bindBlob(touchRoot.s, 1, rootKey);
    if ((rc = run(touchRoot.s)) != SQLITE_OK) return failed(rc);
    sqlite3_bind_int(trimRoots.s, 1, kKeptRoots);
    if ((rc = run(trimRoots.s)) != SQLITE_OK) return failed(rc);

    // Forget every file outside the folders kept: those of a library the
    // user has left, and tags read for files that were never in one.
    std::vector<std::pair<std::string, std::string>> ranges;
    while ((rc = sqlite3_step(listRoots.s)) == SQLITE_ROW) ranges.push_back(rangeUnder(columnBytes(listRoots.s, 0)));
    if (rc != SQLITE_DONE) return failed(rc);
    std::string kept = "0";
    for (std::size_t i = 0; i < ranges.size(); ++i)
        kept += " OR (path >= ?" + std::to_string(2 * i + 1) + " AND path < ?" + std::to_string(2 * i + 2) + ")";
    for (const char* table : {"lengths", "tags"}) {
        Statement prune;
        prune.s = prepare(("DELETE FROM " + std::string(table) + " WHERE NOT (" + kept + ")").c_str());
        if (!prune) return failed(sqlite3_errcode(db_));
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            bindBlob(prune.s, static_cast<int>(2 * i + 1), ranges[i].first);
            bindBlob(prune.s, static_cast<int>(2 * i + 2), ranges[i].second);
        }
        if ((rc = run(prune.s)) != SQLITE_OK) return failed(rc);
    }

    // The lengths under the folder as they now stand, packed for its next rescan.
    if (changed || !packed) {
        KnownLengths now;
        if ((rc = readLengths(rootKey, now)) != SQLITE_OK) return failed(rc);
        Statement keep;
        keep.s = prepare("UPDATE roots SET lengths = ?2 WHERE path = ?1");
        if (!keep) return failed(sqlite3_errcode(db_));
        bindBlob(keep.s, 1, rootKey);
        bindBlob(keep.s, 2, now.pack());
        if ((rc = run(keep.s)) != SQLITE_OK) return failed(rc);
    }

    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) failed(rc);
}

std::optional<CachedTags> LibraryCache::tags(const std::string& path, const FileStamp& stamp) {
    if (!tagsQuery_) return std::nullopt;
    sqlite3_stmt* s = tagsQuery_;
    bindBlob(s, 1, path);
    std::optional<CachedTags> found;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW && static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)) == stamp.size &&
        sqlite3_column_int64(s, 1) == stamp.modifiedNs) {
        CachedTags tags;
        tags.title = columnText(s, 2);
        tags.artist = columnText(s, 3);
        tags.album = columnText(s, 4);
        tags.lyrics = columnText(s, 5);
        tags.hasPicture = sqlite3_column_int(s, 6) != 0;
        found = std::move(tags);
    }
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed(rc);
    return found;
}

void LibraryCache::storeTags(const std::vector<std::pair<std::string, std::pair<FileStamp, CachedTags>>>& items) {
    if (!db_ || items.empty()) return;
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    Statement upsert;
    upsert.s = prepare(
        "INSERT OR REPLACE INTO tags(path, size, mtime, title, artist, album, lyrics, picture) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!upsert) return failed(sqlite3_errcode(db_));
    for (const auto& [path, item] : items) {
        const auto& [stamp, tags] = item;
        bindBlob(upsert.s, 1, path);
        sqlite3_bind_int64(upsert.s, 2, static_cast<sqlite3_int64>(stamp.size));
        sqlite3_bind_int64(upsert.s, 3, stamp.modifiedNs);
        bindText(upsert.s, 4, tags.title);
        bindText(upsert.s, 5, tags.artist);
        bindText(upsert.s, 6, tags.album);
        bindText(upsert.s, 7, tags.lyrics);
        sqlite3_bind_int(upsert.s, 8, tags.hasPicture ? 1 : 0);
        rc = sqlite3_step(upsert.s);
        sqlite3_reset(upsert.s);
        if (rc != SQLITE_DONE) return failed(rc);
    }
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) failed(rc);
}

std::size_t LibraryCache::size() {
    if (!db_) return 0;
    Statement st;
    st.s = prepare("SELECT count(*) FROM (SELECT path FROM lengths UNION SELECT path FROM tags)");
    if (!st) return 0;
    const int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW) {
        failed(rc);
        return 0;
    }
    return static_cast<std::size_t>(sqlite3_column_int64(st.s, 0));
}

}  // namespace tunova::commands
