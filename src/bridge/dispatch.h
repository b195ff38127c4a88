#pragma once
// The command table's single entry point. The desktop shell and tunova-cli both
// dispatch through it, so the page and the tools see exactly the same commands,
// argument errors and records.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tunova::commands {
class Grants;
class LibraryCache;
class PageStore;
}  // namespace tunova::commands

namespace tunova::bridge {

// Progress of a running folder scan: files looked at so far and audio tracks
// found so far. Only "scan_directory_native" reports it; the callback may be
// called from any thread, at any rate, and must be cheap.
struct ScanProgress {
    std::uint64_t filesSeen = 0;
    std::uint64_t tracksFound = 0;
};
using ProgressFn = std::function<void(const ScanProgress&)>;

// The result of one invocation: on success `text` is the JSON result, on
// failure it is the single error string the page's promise rejects with, and
// `code` the stable name of its kind (see commands/result.h), or empty.
struct Outcome {
    bool ok = false;
    std::string text;
    std::string code = {};
};

// Looks `command` up, decodes `argsJson` (a JSON object of named arguments),
// runs the command and serialises its result. Never throws: error results and
// stray exceptions both come back as an Outcome with ok == false.
//
// With a `cache`, the folder scan and the batch tag command take what it
// knows about unchanged files instead of reading them, and store what they
// read; their results are the same either way. The caller keeps the cache and
// passes it from one thread at a time. The page's records ("page_store_load",
// "page_store_write") need a `pageStore`, kept and passed the same way.
//
// With `grants` (the desktop shell passes the page's), the commands that read
// or write files by a path the page names act only on what the user handed
// over (commands/grants.h): the folder scan, the text file read and write and
// the lyrics file read refuse anything else with errors::kNotGranted. Without
// them (tunova-cli, whose user names the paths) nothing is refused for that.
Outcome dispatch(std::string_view command, std::string_view argsJson, const ProgressFn& progress = {},
                 commands::LibraryCache* cache = nullptr, commands::PageStore* pageStore = nullptr,
                 const commands::Grants* grants = nullptr) noexcept;

}  // namespace tunova::bridge
