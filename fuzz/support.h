#pragma once
// What every fuzz target shares: a private scratch folder for the files the
// commands under test read, and a check that turns a broken property into a
// crash libFuzzer records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tunova::fuzz {

// A folder of this process's own, made on first use in /dev/shm (or $TMPDIR,
// or /tmp, where that is missing) and removed with everything in it when the
// process exits; folders that crashed processes left behind go the next time
// a target starts. Each libFuzzer worker is its own process, so parallel jobs
// never share one.
const std::string& scratchDir();

// Writes `data` to `name` inside the scratch folder, replacing what was there,
// and returns the full path. Aborts when the write fails: a target that cannot
// set up its input would otherwise fuzz nothing and report nothing.
std::string writeScratchFile(std::string_view name, const std::uint8_t* data, std::size_t size);
std::string writeScratchFile(std::string_view name, std::string_view data);

// Empties the scratch folder (recursively) but keeps the folder itself.
void clearScratchDir();

[[noreturn]] void fail(const char* file, int line, const char* what);

}  // namespace tunova::fuzz

// A property of the code under test that must hold for every input. Unlike
// assert() it stays on in every build type.
#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::tunova::fuzz::fail(__FILE__, __LINE__, #condition))
