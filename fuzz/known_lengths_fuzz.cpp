// The packed lengths a scanned folder keeps in the library cache, read back
// from whatever bytes the cache file holds (a damaged or foreign file can put
// anything there).
//
// Properties, besides no crash or sanitizer report: bytes that unpack pack
// back to exactly those bytes, and every path unpacked is found again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/known_lengths.h"
#include "support.h"

namespace cmd = tunova::commands;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto known = cmd::KnownLengths::unpack(bytes);
    if (!known) return 0;
    FUZZ_CHECK(known->pack() == bytes);
    for (std::size_t i = 0; i < known->size(); ++i) {
        // (Where a block holds a path twice, either may answer.)
        const std::size_t found = known->find(known->path(i));
        FUZZ_CHECK(found != cmd::KnownLengths::npos && known->path(found) == known->path(i));
    }
    return 0;
}
