#pragma once
// The page's own records (settings, queues, statistics, bookmarks, the
// library's folder): text values under text keys, in an SQLite database in
// the user's data folder.
//
// Unlike the library cache this is the user's data, so it is never thrown
// away on a whim: a file that is not a database of ours is moved aside under
// a new name (and a new store made), never overwritten. Each write is one
// transaction, on disk before it answers (write-ahead log, full syncs): a
// change survives a crash or a power cut once its write has answered, and a
// write that cannot be made (a full disk) changes nothing, says why, and
// leaves the store as it was for the next write, which succeeds once there is
// room again.
//
// Paths are the system's bytes (platform.h). One thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "result.h"

namespace tunova::commands {

class PageStore {
public:
    // One change: the key's new value, or its removal (no value).
    using Change = std::pair<std::string, std::optional<std::string>>;

    // The store in `file`; its folder is made when missing. Opens on first use.
    explicit PageStore(std::string file);
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    const std::string& file() const { return file_; }

    // Every key and value, in key order.
    Result<std::vector<std::pair<std::string, std::string>>> readAll();

    // Applies every change or none of them.
    Result<Unit> write(const std::vector<Change>& changes);

private:
    struct Connection;
    Result<Connection*> connection();

    std::string file_;
    std::unique_ptr<Connection> db_;
};

}  // namespace tunova::commands
