#include "dispatch.h"

#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "commands/audio_files.h"
#include "commands/grants.h"
#include "commands/metadata.h"
#include "commands/page_store.h"
#include "commands/path_text.h"
#include "commands/scanner.h"
#include "commands/shell_commands.h"
#include "commands/tag_batch.h"
#include "commands/tag_writer.h"
#include "commands/text.h"
#include "commands/text_files.h"
#include "records.h"

namespace tunova::bridge {

namespace {

namespace cmd = tunova::commands;

// Lays the cached tags over the scan records of a tree (see library_last_known).
void layCachedTags(Json& folder, const std::map<std::string, cmd::CachedTags>& tags) {
    for (Json& track : folder["tracks"]) {
        const auto it = tags.find(track["path"].get<std::string>());
        if (it == tags.end()) continue;
        const cmd::CachedTags& t = it->second;
        if (t.title && !t.title->empty()) track["name"] = *t.title;
        if (t.artist && !t.artist->empty()) track["artist"] = *t.artist;
        if (t.album && !t.album->empty()) track["album"] = *t.album;
        if (t.lyrics && !t.lyrics->empty()) track["lyrics"] = *t.lyrics;
        track["metadataLoaded"] = true;
    }
    for (Json& sub : folder["subfolders"]) layCachedTags(sub, tags);
}

// An argument that cannot be decoded. Caught at the edge below, so the command
// never runs with it.
struct ArgumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The argument object plus what the JSON reader cannot tell us afterwards:
// which keys of the `tags` object occurred more than once.
struct Arguments {
    std::string_view command;
    Json object;
    std::set<std::string> duplicateTagKeys;

    const Json& require(const char* key) const {
        const auto it = object.find(key);
        if (it == object.end()) throw ArgumentError(describe(key, std::string("missing field `") + key + "`"));
        return *it;
    }

    std::string string(const char* key) const {
        const Json& value = require(key);
        if (!value.is_string())
            throw ArgumentError(
                describe(key, std::string("invalid type: ") + value.type_name() + ", expected a string"));
        return value.get<std::string>();
    }

    // A flag that may be left out (false then).
    bool optionalFlag(const char* key) const {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) return false;
        if (!it->is_boolean())
            throw ArgumentError(
                describe(key, std::string("invalid type: ") + it->type_name() + ", expected a boolean"));
        return it->get<bool>();
    }

    // A path argument: text as the page holds it, turned back into the
    // system's bytes (see path_text.h). A NUL would cut the path short where
    // the system reads it, so such a path is refused before any command runs.
    std::string path(const char* key) const {
        const std::string text = string(key);
        auto native = cmd::nativePathFromText(text);
        if (!native) throw ArgumentError(describe(key, "a path cannot contain a NUL character"));
        return std::move(*native);
    }

    // A list of paths: each as `path` above, in the text the page sent too.
    std::vector<std::pair<std::string, std::string>> paths(const char* key) const {
        const Json& value = require(key);
        if (!value.is_array())
            throw ArgumentError(
                describe(key, std::string("invalid type: ") + value.type_name() + ", expected an array"));
        std::vector<std::pair<std::string, std::string>> out;
        out.reserve(value.size());
        for (const Json& item : value) {
            if (!item.is_string())
                throw ArgumentError(describe(
                    key, std::string("invalid type: ") + item.type_name() + " in the array, expected a string"));
            std::string text = item.get<std::string>();
            auto native = cmd::nativePathFromText(text);
            if (!native) throw ArgumentError(describe(key, "a path cannot contain a NUL character"));
            out.emplace_back(std::move(text), std::move(*native));
        }
        return out;
    }

    // Changes to the page's records: each key's new text, or null to remove it.
    std::vector<cmd::PageStore::Change> changes(const char* key) const {
        const Json& value = require(key);
        if (!value.is_object())
            throw ArgumentError(
                describe(key, std::string("invalid type: ") + value.type_name() + ", expected an object"));
        std::vector<cmd::PageStore::Change> out;
        out.reserve(value.size());
        for (const auto& [name, item] : value.items()) {
            if (item.is_null())
                out.emplace_back(name, std::nullopt);
            else if (item.is_string())
                out.emplace_back(name, item.get<std::string>());
            else
                throw ArgumentError(describe(key, std::string("invalid type: ") + item.type_name() + " for `" + name +
                                                      "`, expected a string or null"));
        }
        return out;
    }

    cmd::Mp3Tags tags(const char* key) const {
        const Json& value = require(key);
        if (!value.is_object())
            throw ArgumentError(
                describe(key, std::string("invalid type: ") + value.type_name() + ", expected an object"));
        cmd::Mp3Tags tags;
        const auto item = [&](const char* name, std::optional<std::string>& into) {
            if (duplicateTagKeys.count(name))
                throw ArgumentError(describe(key, std::string("duplicate field `") + name + "`"));
            const auto it = value.find(name);
            if (it == value.end() || it->is_null()) return;
            if (!it->is_string())
                throw ArgumentError(describe(key, std::string("invalid type: ") + it->type_name() + " in field `" +
                                                      name + "`, expected a string or null"));
            into = it->get<std::string>();
        };
        item("title", tags.title);
        item("artist", tags.artist);
        item("album", tags.album);
        item("unsyncedLyrics", tags.unsyncedLyrics);
        item("coverImageBase64", tags.coverImageBase64);
        item("coverImageMime", tags.coverImageMime);
        return tags;
    }

    std::string describe(const char* key, const std::string& fault) const {
        return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + fault;
    }
};

Arguments parseArguments(std::string_view command, std::string_view argsJson) {
    Arguments args{command, {}, {}};
    // Per open container: the keys seen so far, and the key that led to it.
    std::vector<std::set<std::string>> seen;
    std::vector<std::string> containerKey;
    std::string lastKey;
    const auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            containerKey.push_back(seen.size() == 1 ? lastKey : std::string());
            seen.emplace_back();
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!seen.empty()) seen.pop_back();
            if (!containerKey.empty()) containerKey.pop_back();
            break;
        case Json::parse_event_t::key: {
            lastKey = parsed.get<std::string>();
            if (!seen.empty() && !seen.back().insert(lastKey).second && seen.size() == 2 &&
                containerKey.back() == "tags")
                args.duplicateTagKeys.insert(lastKey);
            break;
        }
        case Json::parse_event_t::value:
            break;
        }
        return true;
    };
    const std::string_view text = argsJson.empty() ? std::string_view("{}") : argsJson;
    try {
        args.object = Json::parse(text.begin(), text.end(), callback);
    } catch (const Json::parse_error& e) {
        throw ArgumentError("invalid args for command `" + std::string(command) + "`: " + e.what());
    }
    if (!args.object.is_object())
        throw ArgumentError("invalid args for command `" + std::string(command) +
                            "`: expected an object of named arguments, got " + args.object.type_name());
    return args;
}

// A failed command's outcome: its error text and code.
template <class T>
Outcome failed(const cmd::Result<T>& result) {
    return Outcome{false, result.error(), result.errorCode()};
}

// A command's outcome as text: its JSON result, or its error text.
template <class T, class ToJson>
Outcome finish(cmd::Result<T>&& result, ToJson toJsonFn) {
    if (!result) return failed(result);
    return Outcome{true, toJsonFn(result.value()).dump(-1, ' ', false, Json::error_handler_t::replace)};
}

Outcome nullOr(cmd::Result<cmd::Unit>&& result) {
    if (!result) return failed(result);
    return Outcome{true, "null"};
}

// What a command may use besides its arguments.
struct Context {
    const ProgressFn& progress;
    cmd::LibraryCache* cache;
    cmd::PageStore* pageStore;
    const cmd::Grants* grants;
};

// The refusal of a path the user has not handed over.
Outcome notGranted() { return Outcome{false, cmd::errors::kNotGranted, cmd::codes::kNotGranted}; }

// Whether the context lets the page act on `path` by `allowed` (always, when
// there are no grants to keep).
bool granted(const Context& context, bool (cmd::Grants::*allowed)(const std::string&) const, const std::string& path) {
    return !context.grants || (context.grants->*allowed)(path);
}

// The lyrics file beside the track at `audioPath`, when the page may read it:
// the track lies in a handed-over folder or beside a handed-over file, and the
// lyrics file, with its links followed, is an LRC file there too (a link named
// "x.lrc" that leads to any other file, or out of those folders, is refused).
cmd::Result<std::string> grantedLrcFile(const Context& context, const std::string& audioPath) {
    if (!context.grants) return cmd::readLrcFile(audioPath);
    const auto lrc = cmd::lrcPathFor(audioPath);
    if (!lrc) return cmd::Error{cmd::errors::kInvalidFilePath, cmd::codes::kInvalidPath};
    if (!context.grants->mayReadCompanion(audioPath))
        return cmd::Error{cmd::errors::kNotGranted, cmd::codes::kNotGranted};
    const auto resolved = cmd::resolvedForGrant(*lrc);
    if (!resolved) return cmd::Error{cmd::errors::kLrcFileNotFound, cmd::codes::kNotFound};
    const auto extension = cmd::pathExtension(*resolved);
    if (!extension || cmd::unicodeLower(*extension) != "lrc" || !context.grants->mayReadCompanion(*resolved))
        return cmd::Error{cmd::errors::kNotGranted, cmd::codes::kNotGranted};
    return cmd::readLrcFileAt(*resolved);
}

cmd::PageStore& pageStoreOf(const Context& context) {
    if (!context.pageStore) throw std::runtime_error("the player's records are not open here");
    return *context.pageStore;
}

using Handler = Outcome (*)(const Arguments&, const Context&);

const std::unordered_map<std::string_view, Handler>& commandTable() {
    static const std::unordered_map<std::string_view, Handler> table = {
        {"scan_directory_native",
         [](const Arguments& a, const Context& context) {
             const std::string dirPath = a.path("dirPath");
             if (!granted(context, &cmd::Grants::mayScan, dirPath)) return notGranted();
             cmd::ScanOptions options;
             options.cache = context.cache;
             if (context.progress)
                 options.progress = [&progress = context.progress](const cmd::ScanCounts& counts) {
                     progress(ScanProgress{counts.filesSeen, counts.tracksFound});
                 };
             auto result = cmd::scanDirectory(dirPath, options);
             if (!result) return failed(result);
             return Outcome{true, scanJsonText(result.value())};
         }},
        // The library's tree as the cache last knew it, for a library folder
        // missing at start (null when nothing is known): the tracks carry the
        // tags read before, as the tag pass would have laid them.
        {"library_last_known",
         [](const Arguments& a, const Context& context) {
             if (!context.cache) return Outcome{true, "null"};
             std::map<std::string, cmd::CachedTags> tags;
             const auto tree = cmd::lastKnownTree(a.path("dirPath"), *context.cache, &tags);
             if (!tree) return Outcome{true, "null"};
             Json json = toJson(*tree);
             layCachedTags(json, tags);
             return Outcome{true, json.dump(-1, ' ', false, Json::error_handler_t::replace)};
         }},
        {"parse_metadata_native",
         [](const Arguments& a, const Context&) {
             return finish(cmd::readMetadata(a.path("filePath")),
                           [](const cmd::MetadataResult& m) { return toJson(m); });
         }},
        // The page's tag pass: many files a call, answered from the cache
        // where it can, pictures left in the files (see records.h).
        {"parse_metadata_batch",
         [](const Arguments& a, const Context& context) {
             const auto paths = a.paths("filePaths");
             std::vector<std::string> native;
             native.reserve(paths.size());
             for (const auto& p : paths) native.push_back(p.second);
             cmd::TagBatchOptions options;
             options.cache = context.cache;
             options.lengths = a.optionalFlag("withLengths");
             const auto entries = cmd::readTagBatch(native, options);
             Json list = Json::array();
             for (std::size_t i = 0; i < entries.size(); ++i) list.push_back(toJson(paths[i].first, entries[i]));
             return Outcome{true, list.dump(-1, ' ', false, Json::error_handler_t::replace)};
         }},
        // Which of many paths name audio files the player can open, in one
        // call for a whole playlist: booleans in the order of the paths.
        {"audio_files_exist",
         [](const Arguments& a, const Context&) {
             const auto paths = a.paths("filePaths");
             std::vector<std::string> native;
             native.reserve(paths.size());
             for (const auto& p : paths) native.push_back(p.second);
             Json list = Json::array();
             for (const bool exists : cmd::audioFilesExist(native)) list.push_back(exists);
             return Outcome{true, list.dump()};
         }},
        {"write_mp3_tags",
         [](const Arguments& a, const Context&) {
             const std::string filePath = a.path("filePath");
             const cmd::Mp3Tags tags = a.tags("tags");
             return finish(cmd::writeTags(filePath, tags), [](const cmd::Unit&) { return Json(true); });
         }},
        {"read_lrc_file",
         [](const Arguments& a, const Context& context) {
             return finish(grantedLrcFile(context, a.path("filePath")), [](const std::string& s) { return Json(s); });
         }},
        {"read_text_file",
         [](const Arguments& a, const Context& context) {
             const std::string filePath = a.path("filePath");
             if (!granted(context, &cmd::Grants::mayReadText, filePath)) return notGranted();
             return finish(cmd::readTextFile(filePath), [](const std::string& s) { return Json(s); });
         }},
        {"write_text_file",
         [](const Arguments& a, const Context& context) {
             const std::string filePath = a.path("filePath");
             const std::string content = a.string("content");
             if (!granted(context, &cmd::Grants::mayWriteText, filePath)) return notGranted();
             return nullOr(cmd::writeTextFile(filePath, content));
         }},
        // The page's own records, read once at its start and written as they change.
        {"page_store_load",
         [](const Arguments&, const Context& context) {
             auto entries = pageStoreOf(context).readAll();
             if (!entries) return Outcome{false, entries.error()};
             Json object = Json::object();
             for (auto& [key, value] : entries.value()) object[key] = std::move(value);
             return Outcome{true, object.dump(-1, ' ', false, Json::error_handler_t::replace)};
         }},
        {"page_store_write",
         [](const Arguments& a, const Context& context) {
             return nullOr(pageStoreOf(context).write(a.changes("changes")));
         }},
        {"show_item_in_folder",
         [](const Arguments& a, const Context&) { return nullOr(cmd::showItemInFolder(a.path("filePath"))); }},
        {"open_external_url",
         [](const Arguments& a, const Context&) { return nullOr(cmd::openExternalUrl(a.string("url"))); }},
    };
    return table;
}

}  // namespace

Outcome dispatch(std::string_view command, std::string_view argsJson, const ProgressFn& progress,
                 cmd::LibraryCache* cache, cmd::PageStore* pageStore, const cmd::Grants* grants) noexcept {
    // The one place where failures of every kind become the single error text.
    try {
        const auto& table = commandTable();
        const auto it = table.find(command);
        if (it == table.end()) return Outcome{false, "Command " + std::string(command) + " not found"};
        const Arguments args = parseArguments(command, argsJson);
        return it->second(args, Context{progress, cache, pageStore, grants});
    } catch (const ArgumentError& e) {
        return Outcome{false, e.what()};
    } catch (const std::exception& e) {
        return Outcome{false, std::string("Command ") + std::string(command) + " failed: " + e.what()};
    } catch (...) {
        return Outcome{false, std::string("Command ") + std::string(command) + " failed"};
    }
}

}  // namespace tunova::bridge
