#include "library_cache.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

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
constexpr int kFormat = 4;

// Lengths and tags are kept apart: a rescan reads every length under the
// library's folder, and that range stays compact (clustered by path, no
// lyrics in between) when the tags live in a table of their own.
constexpr const char* kSchema = R"sql(
CREATE TABLE lengths(
  path BLOB PRIMARY KEY,
  size INTEGER NOT NULL,
  mtime INTEGER NOT NULL,
  ctime INTEGER NOT NULL,
  duration REAL
) WITHOUT ROWID;
CREATE TABLE tags(
  path BLOB PRIMARY KEY,
  size INTEGER NOT NULL,
  mtime INTEGER NOT NULL,
  ctime INTEGER NOT NULL,
  title TEXT,
  artist TEXT,
  album TEXT,
  lyrics TEXT,
  picture INTEGER NOT NULL,
  album_artist TEXT,
  artists BLOB,
  track INTEGER,
  tracks INTEGER,
  disc INTEGER,
  discs INTEGER,
  year TEXT,
  genres BLOB,
  composer TEXT
);
CREATE TABLE loudness(
  path BLOB PRIMARY KEY,
  size INTEGER NOT NULL,
  mtime INTEGER NOT NULL,
  ctime INTEGER NOT NULL,
  integrated REAL NOT NULL,
  peak REAL NOT NULL
) WITHOUT ROWID;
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

void bindBytes(SQLite::Statement& s, int index, std::string_view bytes) {
    s.bind(index, bytes.data(), static_cast<int>(bytes.size()));
}

void bindText(SQLite::Statement& s, int index, const std::optional<std::string>& text) {
    if (text)
        s.bind(index, *text);
    else
        s.bind(index);
}

std::string_view bytesOf(const SQLite::Column& column) {
    const void* data = column.getBlob();  // before its size, as SQLite asks
    return data ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(column.getBytes()))
                : std::string_view();
}

std::optional<std::string> textOf(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    const char* text = column.getText();
    return std::string(text, static_cast<std::size_t>(column.getBytes()));
}

void bindNumber(SQLite::Statement& s, int index, const std::optional<int>& number) {
    if (number)
        s.bind(index, *number);
    else
        s.bind(index);
}

std::optional<int> numberOf(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getInt();
}

// A list of texts as one value: each text's length in decimal, ':', and the
// text, so any byte may stand in a text. An empty list is NULL.
void bindList(SQLite::Statement& s, int index, const std::vector<std::string>& list) {
    if (list.empty()) {
        s.bind(index);
        return;
    }
    std::string packed;
    for (const auto& item : list) packed += std::to_string(item.size()) + ':' + item;
    s.bind(index, packed.data(), static_cast<int>(packed.size()));
}

std::vector<std::string> listOf(const SQLite::Column& column) {
    std::vector<std::string> list;
    std::string_view packed = bytesOf(column);
    while (!packed.empty()) {
        const auto colon = packed.find(':');
        if (colon == std::string_view::npos) break;
        std::size_t size = 0;
        for (const char c : packed.substr(0, colon)) size = size * 10 + static_cast<std::size_t>(c - '0');
        if (size > packed.size() - colon - 1) break;
        list.emplace_back(packed.substr(colon + 1, size));
        packed.remove_prefix(colon + 1 + size);
    }
    return list;
}

// Runs a statement that returns no rows, ready for its next use afterwards.
void run(SQLite::Statement& s) {
    s.exec();
    s.reset();
}

// A statement kept for reuse: reset when one use of it ends, however it ends,
// so the next use starts afresh.
class Reused {
public:
    explicit Reused(SQLite::Statement& s) : s_(s) {}
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;
    ~Reused() { s_.tryReset(); }
    SQLite::Statement* operator->() const { return &s_; }
    SQLite::Statement& operator*() const { return s_; }

private:
    SQLite::Statement& s_;
};

// Errors that mean the file is not a sound cache of ours: damaged, not a
// database, or tables other than ours (our SQL never fails otherwise).
bool meansRebuild(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR ||
           primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH;
}

// Opens the cache in `file`, laying out the tables in a new, empty one.
// Nothing for another program's database or an older layout of ours; throws
// for a file that is not a database, is damaged, or is locked.
std::optional<SQLite::Database> openDatabase(const std::string& file) {
    // One thread at a time uses the connection, so SQLite's own locking of it
    // on every call is not needed. Waiting longer for a lock than a start-up
    // can afford is pointless: the cache is then replaced.
    SQLite::Database db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, 250);
    sqlite3_extended_result_codes(db.getHandle(), 1);
    const auto appId = db.execAndGet("PRAGMA application_id").getInt64();
    const auto format = db.execAndGet("PRAGMA user_version").getInt64();
    const auto tables = db.execAndGet("SELECT count(*) FROM sqlite_master").getInt64();
    if (appId == 0 && format == 0 && tables == 0) {
        // A new, empty file: lay out the tables.
        SQLite::Transaction layout(db, SQLite::TransactionBehavior::IMMEDIATE);
        db.exec(kSchema);
        db.exec("PRAGMA application_id=" + std::to_string(kApplicationId) +
                ";PRAGMA user_version=" + std::to_string(kFormat));
        layout.commit();
    } else if (appId != kApplicationId || format != kFormat) {
        return std::nullopt;  // another program's database, or an older layout of ours
    }
    // Write-ahead logging keeps each stored batch to one short append. A file
    // system that cannot do it keeps the ordinary journal, which works too.
    db.tryExec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    return db;
}

// The lengths stored row by row for the files under the folder `root`.
KnownLengths readLengths(SQLite::Database& db, const std::string& root) {
    SQLite::Statement rows(db, "SELECT path, size, mtime, ctime, duration FROM lengths WHERE path >= ?1 AND path < ?2");
    const auto [from, to] = rangeUnder(root);
    bindBytes(rows, 1, from);
    bindBytes(rows, 2, to);
    KnownLengths known;
    while (rows.executeStep()) {
        KnownLength entry;
        entry.stamp.size = static_cast<std::uint64_t>(rows.getColumn(1).getInt64());
        entry.stamp.modifiedNs = rows.getColumn(2).getInt64();
        entry.stamp.changedNs = rows.getColumn(3).getInt64();
        // SQLite keeps a length that is not a number as NULL.
        const SQLite::Column duration = rows.getColumn(4);
        entry.duration = duration.isNull() ? std::numeric_limits<double>::quiet_NaN() : duration.getDouble();
        known.add(bytesOf(rows.getColumn(0)), entry);
    }
    known.index();
    return known;
}

}  // namespace

// The statements used once per file stay prepared for the connection's life;
// the others are prepared where they are used.
struct LibraryCache::Connection {
    explicit Connection(SQLite::Database opened)
        : db(std::move(opened)),
          tagsQuery(db,
                    "SELECT size, mtime, ctime, title, artist, album, lyrics, picture, album_artist, artists, track, "
                    "tracks, disc, discs, year, genres, composer FROM tags WHERE path = ?1") {}

    SQLite::Database db;  // declared first, so it is closed after its statements
    SQLite::Statement tagsQuery;
};

LibraryCache::LibraryCache(std::string file) : file_(std::move(file)) {
    if (tryOpen()) return;
    openFresh();
}

LibraryCache::~LibraryCache() = default;

bool LibraryCache::openFresh() {
    db_.reset();
    // The old file goes with its journals. On a damaged or foreign file that
    // is the whole point; on one another process holds locked, that process
    // keeps its own copy and this one starts anew beside it.
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file_ + suffix, ignored);
    if (tryOpen()) return true;
    // Where a file another process holds open cannot be removed (Windows
    // refuses to), this run keeps its cache in memory: its answers stay right,
    // and the next start tries the file again.
    if (!std::filesystem::exists(file_, ignored)) return false;
    try {
        auto opened = openDatabase(":memory:");
        if (!opened) return false;
        db_ = std::make_unique<Connection>(std::move(*opened));
        return true;
    } catch (const SQLite::Exception&) {
        return false;
    }
}

bool LibraryCache::tryOpen() {
    db_.reset();
    std::error_code ignored;
    const auto folder = std::filesystem::path(file_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    try {
        auto opened = openDatabase(file_);
        if (!opened) return false;
        db_ = std::make_unique<Connection>(std::move(*opened));
        return true;
    } catch (const SQLite::Exception&) {
        return false;  // not a database, damaged, or locked
    }
}

void LibraryCache::failed(int code) {
    if (db_ && meansRebuild(code)) openFresh();
}

FolderLengths LibraryCache::lengthsUnder(const std::string& root) {
    std::string rootKey = folderKey(root);
    if (!db_) return FolderLengths(std::move(rootKey), {}, false);
    try {
        // The lengths as the last scan of this very folder left them.
        SQLite::Statement packed(db_->db, "SELECT lengths FROM roots WHERE path = ?1");
        bindBytes(packed, 1, rootKey);
        if (packed.executeStep()) {
            const SQLite::Column lengths = packed.getColumn(0);
            if (lengths.isBlob())
                if (auto known = KnownLengths::unpack(bytesOf(lengths)))
                    return FolderLengths(rootKey, std::move(*known), true);
        }
        return FolderLengths(rootKey, readLengths(db_->db, rootKey), false);
    } catch (const SQLite::Exception& e) {
        // A half-read answer would make files look new, never wrong; but a
        // damaged file is better replaced now.
        failed(e.getErrorCode());
        return FolderLengths(std::move(rootKey), {}, false);
    }
}

void LibraryCache::recordScan(FolderLengths read, const ScanChanges& changes) {
    if (!db_) return;
    try {
        SQLite::Database& db = db_->db;
        const std::string& rootKey = read.root_;
        const bool changed = !changes.fresh.empty() || !changes.gone.empty();
        // Whether the folder is the one scanned last.
        bool latest = false;
        {
            SQLite::Statement last(db, "SELECT scanned = (SELECT max(scanned) FROM roots) FROM roots WHERE path = ?1");
            bindBytes(last, 1, rootKey);
            latest = last.executeStep() && last.getColumn(0).getInt() != 0;
        }
        // An unchanged library scanned again writes nothing at all.
        if (!changed && latest && read.packed_) return;

        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement upsert(
            db, "INSERT OR REPLACE INTO lengths(path, size, mtime, ctime, duration) VALUES(?1, ?2, ?3, ?4, ?5)");
        for (const auto& [path, entry] : changes.fresh) {
            bindBytes(upsert, 1, path);
            upsert.bind(2, static_cast<std::int64_t>(entry.stamp.size));
            upsert.bind(3, static_cast<std::int64_t>(entry.stamp.modifiedNs));
            upsert.bind(4, static_cast<std::int64_t>(entry.stamp.changedNs));
            upsert.bind(5, entry.duration);
            run(upsert);
        }
        SQLite::Statement remove(db, "DELETE FROM lengths WHERE path = ?1");
        SQLite::Statement removeTags(db, "DELETE FROM tags WHERE path = ?1");
        SQLite::Statement removeLoudness(db, "DELETE FROM loudness WHERE path = ?1");
        for (const auto& path : changes.gone) {
            bindBytes(remove, 1, path);
            run(remove);
            bindBytes(removeTags, 1, path);
            run(removeTags);
            bindBytes(removeLoudness, 1, path);
            run(removeLoudness);
        }
        SQLite::Statement touchRoot(
            db,
            "INSERT INTO roots(path, scanned) VALUES(?1, (SELECT coalesce(max(scanned), 0) + 1 FROM roots)) "
            "ON CONFLICT(path) DO UPDATE SET scanned = excluded.scanned");
        bindBytes(touchRoot, 1, rootKey);
        run(touchRoot);
        SQLite::Statement trimRoots(
            db, "DELETE FROM roots WHERE path NOT IN (SELECT path FROM roots ORDER BY scanned DESC LIMIT ?1)");
        trimRoots.bind(1, kKeptRoots);
        run(trimRoots);

        // Forget every file outside the folders kept: those of a library the
        // user has left, and tags read for files that were never in one.
        std::vector<std::pair<std::string, std::string>> ranges;
        {
            SQLite::Statement listRoots(db, "SELECT path FROM roots");
            while (listRoots.executeStep()) ranges.push_back(rangeUnder(std::string(bytesOf(listRoots.getColumn(0)))));
        }
        std::string kept = "0";
        for (std::size_t i = 0; i < ranges.size(); ++i)
            kept += " OR (path >= ?" + std::to_string(2 * i + 1) + " AND path < ?" + std::to_string(2 * i + 2) + ")";
        for (const char* table : {"lengths", "tags", "loudness"}) {
            SQLite::Statement prune(db, "DELETE FROM " + std::string(table) + " WHERE NOT (" + kept + ")");
            for (std::size_t i = 0; i < ranges.size(); ++i) {
                bindBytes(prune, static_cast<int>(2 * i + 1), ranges[i].first);
                bindBytes(prune, static_cast<int>(2 * i + 2), ranges[i].second);
            }
            run(prune);
        }

        // The lengths under the folder as they now stand, packed for its next rescan.
        if (changed || !read.packed_) {
            SQLite::Statement keep(db, "UPDATE roots SET lengths = ?2 WHERE path = ?1");
            bindBytes(keep, 1, rootKey);
            bindBytes(keep, 2, readLengths(db, rootKey).pack());
            run(keep);
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        failed(e.getErrorCode());
    }
}

std::optional<CachedTags> LibraryCache::tags(const std::string& path, const FileStamp& stamp) {
    if (!db_) return std::nullopt;
    try {
        const Reused query(db_->tagsQuery);
        bindBytes(*query, 1, path);
        if (!query->executeStep() || static_cast<std::uint64_t>(query->getColumn(0).getInt64()) != stamp.size ||
            query->getColumn(1).getInt64() != stamp.modifiedNs || query->getColumn(2).getInt64() != stamp.changedNs)
            return std::nullopt;
        CachedTags tags;
        tags.title = textOf(query->getColumn(3));
        tags.artist = textOf(query->getColumn(4));
        tags.album = textOf(query->getColumn(5));
        tags.lyrics = textOf(query->getColumn(6));
        tags.hasPicture = query->getColumn(7).getInt() != 0;
        TrackDetails& d = tags.details;
        d.albumArtist = textOf(query->getColumn(8));
        d.artists = listOf(query->getColumn(9));
        d.trackNumber = numberOf(query->getColumn(10));
        d.trackTotal = numberOf(query->getColumn(11));
        d.discNumber = numberOf(query->getColumn(12));
        d.discTotal = numberOf(query->getColumn(13));
        d.year = textOf(query->getColumn(14));
        d.genres = listOf(query->getColumn(15));
        d.composer = textOf(query->getColumn(16));
        return tags;
    } catch (const SQLite::Exception& e) {
        failed(e.getErrorCode());
        return std::nullopt;
    }
}

void LibraryCache::storeTags(const std::vector<std::pair<std::string, std::pair<FileStamp, CachedTags>>>& items) {
    if (!db_ || items.empty()) return;
    try {
        SQLite::Transaction transaction(db_->db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement upsert(
            db_->db,
            "INSERT OR REPLACE INTO tags(path, size, mtime, ctime, title, artist, album, lyrics, picture, "
            "album_artist, artists, track, tracks, disc, discs, year, genres, composer) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
        for (const auto& [path, item] : items) {
            const auto& [stamp, tags] = item;
            bindBytes(upsert, 1, path);
            upsert.bind(2, static_cast<std::int64_t>(stamp.size));
            upsert.bind(3, static_cast<std::int64_t>(stamp.modifiedNs));
            upsert.bind(4, static_cast<std::int64_t>(stamp.changedNs));
            bindText(upsert, 5, tags.title);
            bindText(upsert, 6, tags.artist);
            bindText(upsert, 7, tags.album);
            bindText(upsert, 8, tags.lyrics);
            upsert.bind(9, tags.hasPicture ? 1 : 0);
            const TrackDetails& d = tags.details;
            bindText(upsert, 10, d.albumArtist);
            bindList(upsert, 11, d.artists);
            bindNumber(upsert, 12, d.trackNumber);
            bindNumber(upsert, 13, d.trackTotal);
            bindNumber(upsert, 14, d.discNumber);
            bindNumber(upsert, 15, d.discTotal);
            bindText(upsert, 16, d.year);
            bindList(upsert, 17, d.genres);
            bindText(upsert, 18, d.composer);
            run(upsert);
        }
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        failed(e.getErrorCode());
    }
}

std::optional<MeasuredLoudness> LibraryCache::loudness(const std::string& path, const FileStamp& stamp) {
    if (!db_) return std::nullopt;
    try {
        SQLite::Statement query(db_->db, "SELECT size, mtime, ctime, integrated, peak FROM loudness WHERE path = ?1");
        bindBytes(query, 1, path);
        if (!query.executeStep() || static_cast<std::uint64_t>(query.getColumn(0).getInt64()) != stamp.size ||
            query.getColumn(1).getInt64() != stamp.modifiedNs || query.getColumn(2).getInt64() != stamp.changedNs)
            return std::nullopt;
        return MeasuredLoudness{query.getColumn(3).getDouble(), query.getColumn(4).getDouble()};
    } catch (const SQLite::Exception& e) {
        failed(e.getErrorCode());
        return std::nullopt;
    }
}

void LibraryCache::storeLoudness(const std::string& path, const FileStamp& stamp, const MeasuredLoudness& measured) {
    if (!db_) return;
    try {
        SQLite::Statement upsert(db_->db,
                                 "INSERT OR REPLACE INTO loudness(path, size, mtime, ctime, integrated, peak) "
                                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        bindBytes(upsert, 1, path);
        upsert.bind(2, static_cast<std::int64_t>(stamp.size));
        upsert.bind(3, static_cast<std::int64_t>(stamp.modifiedNs));
        upsert.bind(4, static_cast<std::int64_t>(stamp.changedNs));
        upsert.bind(5, measured.integrated);
        upsert.bind(6, measured.peak);
        upsert.exec();
    } catch (const SQLite::Exception& e) {
        failed(e.getErrorCode());
    }
}

std::size_t LibraryCache::size() {
    if (!db_) return 0;
    try {
        return static_cast<std::size_t>(
            db_->db.execAndGet("SELECT count(*) FROM (SELECT path FROM lengths UNION SELECT path FROM tags)")
                .getInt64());
    } catch (const SQLite::Exception& e) {
        failed(e.getErrorCode());
        return 0;
    }
}

}  // namespace tunova::commands
