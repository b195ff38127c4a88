#include "length_ogg.h"

#include <opus/opusfile.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>

#include "read_only_file.h"

namespace tunova::commands {

namespace {

// A read position over a ReadOnlyFile, for the libraries' callbacks.
struct Cursor {
    const ReadOnlyFile& file;
    std::int64_t position = 0;

    std::size_t read(void* into, std::size_t length) {
        const std::size_t n = file.read(static_cast<std::uint64_t>(position), static_cast<char*>(into), length);
        position += static_cast<std::int64_t>(n);
        return n;
    }
    int seek(std::int64_t offset, int whence) {
        std::int64_t base = 0;
        if (whence == SEEK_CUR) base = position;
        else if (whence == SEEK_END) base = static_cast<std::int64_t>(file.size());
        else if (whence != SEEK_SET) return -1;
        if (base + offset < 0) return -1;
        position = base + offset;
        return 0;
    }
};

const ov_callbacks kVorbisCallbacks = {
    [](void* into, std::size_t size, std::size_t count, void* cursor) -> std::size_t {
        if (size == 0) return 0;
        return static_cast<Cursor*>(cursor)->read(into, size * count) / size;
    },
    [](void* cursor, ogg_int64_t offset, int whence) -> int { return static_cast<Cursor*>(cursor)->seek(offset, whence); },
    nullptr,  // the file belongs to the caller
    [](void* cursor) -> long { return static_cast<long>(static_cast<Cursor*>(cursor)->position); },
};

const OpusFileCallbacks kOpusCallbacks = {
    [](void* cursor, unsigned char* into, int length) -> int {
        return length <= 0 ? 0 : static_cast<int>(static_cast<Cursor*>(cursor)->read(into, static_cast<std::size_t>(length)));
    },
    [](void* cursor, opus_int64 offset, int whence) -> int { return static_cast<Cursor*>(cursor)->seek(offset, whence); },
    [](void* cursor) -> opus_int64 { return static_cast<Cursor*>(cursor)->position; },
    nullptr,
};

}  // namespace

std::optional<double> vorbisLength(const ReadOnlyFile& file) {
    if (!file.isOpen()) return std::nullopt;
    Cursor cursor{file};
    OggVorbis_File vorbis;
    if (ov_open_callbacks(&cursor, &vorbis, nullptr, 0, kVorbisCallbacks) != 0) return std::nullopt;
    // A chained file's links may differ in sample rate, so each is timed by
    // its own.
    double seconds = 0;
    bool complete = true;
    for (long link = 0; link < ov_streams(&vorbis); ++link) {
        const ogg_int64_t samples = ov_pcm_total(&vorbis, static_cast<int>(link));
        const vorbis_info* info = ov_info(&vorbis, static_cast<int>(link));
        if (samples < 0 || !info || info->rate <= 0) {
            complete = false;
            break;
        }
        seconds += static_cast<double>(samples) / static_cast<double>(info->rate);
    }
    ov_clear(&vorbis);
    if (!complete) return std::nullopt;
    return seconds;
}

std::optional<double> opusLength(const ReadOnlyFile& file) {
    if (!file.isOpen()) return std::nullopt;
    Cursor cursor{file};
    int error = 0;
    OggOpusFile* opus = op_open_callbacks(&cursor, &kOpusCallbacks, nullptr, 0, &error);
    if (!opus) return std::nullopt;
    std::optional<double> length;
    // Opus always decodes at 48 kHz, whatever rate the input had.
    const ogg_int64_t samples = op_pcm_total(opus, -1);
    if (samples >= 0) length = static_cast<double>(samples) / 48000.0;
    op_free(opus);
    return length;
}

}  // namespace tunova::commands
