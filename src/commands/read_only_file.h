#pragma once
// Read-only access to a file with its start and end held in memory, and a
// TagLib stream over it. TagLib's own file stream costs a seek and a read
// system call for every small block it looks at (about thirty per file), and
// nearly all of those blocks lie in the first or last few kilobytes (tags,
// headers, the first and last frames). Reading those two regions once and
// serving the rest with single positioned reads makes the per-file cost a
// handful of system calls. (A memory mapping would do the same, but a file
// cut short while it is read would then kill the process.)

#include <taglib/tiostream.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tunova::commands {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const noexcept { return fd_ >= 0; }
    std::uint64_t size() const noexcept { return size_; }
    const std::string& path() const noexcept { return path_; }
    // The first bytes of the file (up to the head size).
    std::string_view head() const noexcept { return head_; }
    // Reads up to `length` bytes at `offset`; fewer at the end of the file.
    std::size_t read(std::uint64_t offset, char* into, std::size_t length) const;

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string head_;
    std::string tail_;
    std::uint64_t tailOffset_ = 0;
};

// A read-only TagLib stream over a ReadOnlyFile, or over the part of it from
// `start` on (so that a reader can be shown the audio behind a tag it need not
// parse). Writes are ignored.
class ReadOnlyStream : public TagLib::IOStream {
public:
    explicit ReadOnlyStream(const ReadOnlyFile& file, std::uint64_t start = 0)
        : file_(file), start_(start < file.size() ? start : file.size()) {}

    TagLib::FileName name() const override { return file_.path().c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return file_.isOpen(); }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return position_; }
    long length() override { return static_cast<long>(file_.size() - start_); }
    void truncate(long) override {}

private:
    const ReadOnlyFile& file_;
    std::uint64_t start_ = 0;
    long position_ = 0;
};

// The name TagLib opens the file at `path` by, for the readers and writers
// that let TagLib open a file itself: the system's bytes on POSIX systems, the
// UTF-16 long form on Windows (TagLib would read a narrow name in the ANSI
// code page there).
#ifdef _WIN32
using TagLibPath = std::wstring;
#else
using TagLibPath = std::string;
#endif
TagLibPath tagLibPath(const std::string& path);

}  // namespace tunova::commands
