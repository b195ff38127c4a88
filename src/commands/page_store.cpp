/*
 * Stores text values under text keys in one SQLite table. Both readAll and write first ask
 * connection() for the database, which is opened on first use and kept in db_. Opening checks two
 * numbers in the file's header: an empty file gets the table, a foreign or damaged one is renamed
 * and a new one started. failure() turns SQLite's exceptions into the Error callers receive.
 */
#include "page_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

namespace tunova::commands {

namespace {

// "Tuns" in ASCII: marks the file as this program's page store.
constexpr std::int64_t kApplicationId = 0x54756e73;
// Kept in the file's user_version. A store with another number counts as foreign and is moved
// aside, so raising this sets existing stores aside unless Connection learns to convert them.
constexpr int kFormat = 1;

constexpr const char* kSchema =
    "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID";

// A failure as the page reads it: a full disk in the words every other
// command uses for it, anything else in SQLite's.
Error failure(const SQLite::Exception& e) {
    // With extended codes on, the low byte is the primary code: SQLITE_IOERR_WRITE is 778, and 778
    // & 0xff is 10, SQLITE_IOERR.
    const int primary = e.getErrorCode() & 0xff;
    if (primary == SQLITE_FULL) return osError(ENOSPC);
    if (primary == SQLITE_IOERR &&
        (e.getExtendedErrorCode() == SQLITE_IOERR_WRITE || e.getExtendedErrorCode() == SQLITE_IOERR_FSYNC))
        return Error{std::string("Could not write the player's records: ") + e.what()};
    return Error{std::string("The player's records: ") + e.what()};
}

bool notOurs(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

struct PageStore::Connection {
    explicit Connection(const std::string& file)
        : db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, 5000) {
        sqlite3_extended_result_codes(db.getHandle(), 1);
        const auto appId = db.execAndGet("PRAGMA application_id").getInt64();
        const auto format = db.execAndGet("PRAGMA user_version").getInt64();
        const auto tables = db.execAndGet("SELECT count(*) FROM sqlite_master").getInt64();
        // A new database has zero for all three. One with tables but both numbers unset belongs to
        // another program and is refused below.
        if (appId == 0 && format == 0 && tables == 0) {
            // Table and both numbers commit together, so an interrupted layout leaves an empty
            // database that the next opening lays out again.
            SQLite::Transaction layout(db, SQLite::TransactionBehavior::IMMEDIATE);
            db.exec(kSchema);
            db.exec("PRAGMA application_id=" + std::to_string(kApplicationId) +
                    ";PRAGMA user_version=" + std::to_string(kFormat));
            layout.commit();
        } else if (appId != kApplicationId || format != kFormat) {
            throw SQLite::Exception("not a page store of this program", SQLITE_NOTADB);
        }
        // Each commit reaches the disk before the write answers.
        db.exec("PRAGMA journal_mode=WAL");
        // In WAL mode NORMAL would skip the sync at commit. The setting belongs to the connection,
        // so each opening has to make it.
        db.exec("PRAGMA synchronous=FULL");
    }
    SQLite::Database db;
};

PageStore::PageStore(std::string file) : file_(std::move(file)) {}
PageStore::~PageStore() = default;

Result<PageStore::Connection*> PageStore::connection() {
    if (db_) return db_.get();
    std::error_code error;
    const auto folder = std::filesystem::path(file_).parent_path();
    // create_directories also returns false for a folder that already exists, so error tells the
    // two apart.
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error)
        return Error{"Could not make the folder of the player's records: " + error.message()};
    try {
        db_ = std::make_unique<Connection>(file_);
    } catch (const SQLite::Exception& e) {
        // A locked file or a failed read ends here with the file left in place; db_ is still null,
        // so the next call tries again.
        if (!notOurs(e.getErrorCode())) return failure(e);
        // Kept for whoever wants to look into it; the player starts a new store.
        const auto stamp =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        const std::string aside = file_ + ".unreadable-" + std::to_string(stamp);
        std::filesystem::rename(file_, aside, error);
        if (error) return Error{"Could not move the unreadable records aside: " + error.message()};
        // SQLite finds these by name, so old ones would be paired with the new file.
        for (const char* companion : {"-wal", "-shm"}) std::filesystem::remove(file_ + companion, error);
        try {
            db_ = std::make_unique<Connection>(file_);
        } catch (const SQLite::Exception& again) {
            return failure(again);
        }
    }
    return db_.get();
}

Result<std::vector<std::pair<std::string, std::string>>> PageStore::readAll() {
    auto connection = this->connection();
    if (!connection) return connection.failure();
    try {
        std::vector<std::pair<std::string, std::string>> entries;
        SQLite::Statement rows(connection.value()->db, "SELECT key, value FROM entries ORDER BY key");
        while (rows.executeStep()) entries.emplace_back(rows.getColumn(0).getString(), rows.getColumn(1).getString());
        return entries;
    } catch (const SQLite::Exception& e) {
        return failure(e);
    }
}

// Changes apply in list order, so the last one for a key wins; removing an absent key is no error.
Result<Unit> PageStore::write(const std::vector<Change>& changes) {
    auto connection = this->connection();
    if (!connection) return connection.failure();
    SQLite::Database& db = connection.value()->db;
    try {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement put(db,
                              "INSERT INTO entries (key, value) VALUES (?1, ?2) "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        SQLite::Statement remove(db, "DELETE FROM entries WHERE key = ?1");
        for (const auto& [key, value] : changes) {
            SQLite::Statement& statement = value ? put : remove;
            // SQLite gets only pointers here, so the strings in changes must outlive exec().
            statement.bindNoCopy(1, key);
            if (value) statement.bindNoCopy(2, *value);
            statement.exec();
            // A statement that has run refuses new values until it is reset.
            statement.reset();
        }
        transaction.commit();
        return Unit{};
    } catch (const SQLite::Exception& e) {
        // The transaction's destructor has rolled it back: the store is as it was.
        return failure(e);
    }
}

}  // namespace tunova::commands
