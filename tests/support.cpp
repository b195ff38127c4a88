/*
 * Gives the tests scratch folders, byte-exact file access, child processes and hand-built tag
 * bytes on both Windows and POSIX. Paths are UTF-8 strings that native() converts for the standard
 * file calls. The fixture helpers rest on one cached folder: the first request picks it and runs
 * the generator script if its marker file is missing, and later lookups and copies reuse it. The
 * id3 helpers return plain strings that nest, payload into frame and frames into tag, and
 * tagSize() reads the resulting header back. File helpers report failure by throwing, while
 * removing a scratch folder ignores most errors.
 */
#include "support.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. run() passes it on, so a child sees the current
// environment.
extern char** environ;
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tunova::test {

namespace fs = std::filesystem;

namespace {
// Paths in the tests are UTF-8 on every system; on Windows the file system
// calls need them as UTF-16.
fs::path native(const std::string& path) {
    // Going through char8_t tells the path class that the bytes are UTF-8. A plain char string
    // would be read in the system's narrow encoding on Windows.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}
}  // namespace

#ifdef _WIN32
TempDir::TempDir() {
    std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path dir = fs::temp_directory_path() / ("tunova-test-" + std::to_string(rng() % 1000000000));
        // Returns false when the name is already taken, and the loop then tries another number; a
        // folder left by another run is not reused.
        if (fs::create_directory(dir)) {
            const std::u8string text = dir.lexically_normal().u8string();
            path_.assign(reinterpret_cast<const char*>(text.data()), text.size());
        }
    }
    if (path_.empty()) throw std::runtime_error("could not make a temporary folder");
}
#else
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tunova-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place and creates the folder in the same step, so it
    // needs the string's writable buffer.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}
#endif

// Each folder gets its access back when it is visited, before the iterator steps into it, so
// read-only folders can be entered and emptied.
TempDir::~TempDir() {
    std::error_code ec;
    // Tests make files read-only; give write access back so removal works.
    for (auto it = fs::recursive_directory_iterator(native(path_), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Links are skipped because permissions() follows them and would change a target that may
        // lie outside the folder. An error here does not end the loop, as increment() sets ec anew
        // before it is tested.
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(native(path_), ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(native(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    // For an empty file this sets the fail bit on s, but str() still returns an empty string.
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps newlines from being translated on Windows. The stream closes on return, so
    // a readFile() that follows sees the bytes.
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << bytes;
}

void makeDirs(const std::string& path) { fs::create_directories(native(path)); }

#ifdef _WIN32
void setModifiedNs(const std::string& path, std::int64_t ns) {
    const HANDLE file =
        CreateFileW(native(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    // 100-nanosecond steps since 1601-01-01.
    const auto ticks = static_cast<std::uint64_t>(ns / 100 + 116444736000000000LL);
    // The epoch itself is 116444736000000000 ticks, more than 32 bits hold, so the count is split
    // into low and high halves.
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const bool set = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    if (!set) throw std::runtime_error("cannot set the time of " + path);
}
#else
void setModifiedNs(const std::string& path, std::int64_t ns) {
    // The first entry is the access time, left alone by UTIME_OMIT. An ns of 1500000000 becomes 1
    // second and 500000000 nanoseconds.
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot set the time of " + path);
}
#endif

#ifdef _WIN32
bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int run(const std::vector<std::string>& args) {
    std::vector<std::wstring> wide;
    for (const auto& a : args) wide.push_back(native(a).wstring());
    // Pointers are taken only after wide is full, since growing it could move the strings and
    // leave earlier pointers dangling.
    std::vector<const wchar_t*> argv;
    for (const auto& a : wide) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const auto status = _wspawnvp(_P_WAIT, argv[0], argv.data());
    return status < 0 ? -1 : static_cast<int>(status);
}
#else
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return -1;
    // -1 also stands for a child ended by a signal, which has no exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

const std::string& fixtureDir() {
    // Runs once per process. If it throws, the variable stays uninitialised and the next call
    // tries again.
    static const std::string dir = [] {
        const char* fromEnv = std::getenv("TUNOVA_FIXTURES");
        // A variable that is set but empty counts as unset.
        std::string d = fromEnv && *fromEnv ? fromEnv : TUNOVA_DEFAULT_FIXTURE_DIR;
        // CTest makes them once before the tests; a test run by hand makes
        // them itself if they are missing.
        if (!fs::exists(native(d + "/.complete")) && run({TUNOVA_FIXTURE_SCRIPT, d}) != 0)
            throw std::runtime_error("could not make the audio fixtures in " + d);
        return d;
    }();
    return dir;
}

std::string fixturePath(const std::string& name) { return fixtureDir() + "/" + name; }

double fixtureLength(const std::string& name) {
    // Each useful line is a name, a tab and a number; lines without a tab are skipped. A name
    // missing from the table makes at() throw.
    static const std::map<std::string, double> lengths = [] {
        std::map<std::string, double> m;
        std::istringstream in(readFile(fixtureDir() + "/lengths.tsv"));
        std::string line;
        while (std::getline(in, line)) {
            const auto tab = line.find('\t');
            if (tab != std::string::npos) m[line.substr(0, tab)] = std::stod(line.substr(tab + 1));
        }
        return m;
    }();
    return lengths.at(name);
}

std::string copyFixture(const std::string& name, const TempDir& dir, const std::string& newName) {
    const std::string target = dir / (newName.empty() ? name : newName);
    fs::copy_file(native(fixturePath(name)), native(target), fs::copy_options::overwrite_existing);
    return target;
}

void copyFixtureTo(const std::string& name, const std::string& target) {
    fs::copy_file(native(fixturePath(name)), native(target), fs::copy_options::overwrite_existing);
}

std::string mpegAudioOnly() {
    const std::string bytes = readFile(fixturePath("cbr.mp3"));
    // tagSize() is 0 without a tag, so the whole file is then returned.
    return bytes.substr(id3::tagSize(bytes));
}

namespace id3 {

namespace {
// Most significant byte first: 300 in 3 bytes is 00 01 2C.
std::string bigEndian(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}
// Seven bits per byte with the top bit clear, so 300 (2 * 128 + 44) becomes 00 00 02 2C. Four
// bytes hold values below 2^28.
std::string synchsafe(std::uint32_t v) {
    std::string out;
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (7 * i)) & 0x7F);
    return out;
}
std::string terminator(Encoding e) {
    return (e == Utf16Bom || e == Utf16BE) ? std::string(2, '\0') : std::string(1, '\0');
}
}  // namespace

std::string frame(int version, const std::string& id, const std::string& payload) {
    const auto size = static_cast<std::uint32_t>(payload.size());
    if (version == 2) return id + bigEndian(size, 3) + payload;  // 3-letter id, 24-bit size
    // The versions part from 128 upwards: a payload of 200 bytes is 00 00 01 48 in v2.4 and 00 00
    // 00 C8 in v2.3.
    const std::string sizeField = version == 4 ? synchsafe(size) : bigEndian(size, 4);
    return id + sizeField + std::string(2, '\0') + payload;  // id, size, two flag bytes
}

std::string text(Encoding encoding, const std::string& encodedText) {
    return static_cast<char>(encoding) + encodedText;
}

std::string lyrics(Encoding encoding, const std::string& language, const std::string& description,
                   const std::string& encodedText) {
    // The description and text must already be in the given encoding, and the language must be
    // three bytes, as nothing here marks where it ends.
    return static_cast<char>(encoding) + language + description + terminator(encoding) + encodedText;
}

std::string picture(const std::string& mime, std::uint8_t type, const std::string& description,
                    const std::string& data) {
    // Latin-1 encoding, MIME type, NUL, picture type, description, NUL, data.
    return std::string(1, '\0') + mime + std::string(1, '\0') + static_cast<char>(type) + description +
           std::string(1, '\0') + data;
}

std::string tag(int version, const std::vector<std::string>& frames, std::size_t padding) {
    std::string body;
    for (const auto& f : frames) body += f;
    body += std::string(padding, '\0');
    // "ID3", major version, revision 0, no flags, synchsafe size of the body.
    return std::string("ID3") + static_cast<char>(version) + '\0' + '\0' +
           synchsafe(static_cast<std::uint32_t>(body.size())) + body;
}

std::size_t tagSize(const std::string& bytes) {
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return 0;
    const auto b = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(bytes[i])); };
    // The reverse of synchsafe(): 00 00 02 2C gives 256 + 44 = 300.
    const std::size_t body = (b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9);
    // The stored size leaves out the 10-byte header and, when flag 0x10 is set, a 10-byte footer.
    // A body of 300 gives 310 or 320.
    return 10 + body + ((b(5) & 0x10) ? 10 : 0);
}

}  // namespace id3

std::string wavWithId3Chunk(const std::string& wav, const std::string& tag) {
    const auto le32 = [](std::uint32_t v) {
        std::string out;
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    std::string out = wav;
    if (out.size() % 2) out += '\0';
    // The chunk's size counts the tag alone, without the padding byte that may follow.
    out += "id3 " + le32(static_cast<std::uint32_t>(tag.size())) + tag;
    if (tag.size() % 2) out += '\0';  // chunks are padded to an even length
    // The size at offset 4 leaves out the first 8 bytes, so a result of 1000 bytes stores 992. It
    // is set last, when the final length is known.
    out.replace(4, 4, le32(static_cast<std::uint32_t>(out.size() - 8)));
    return out;
}

std::string aiffWithId3Chunk(const std::string& aiff, const std::string& tag) {
    // AIFF sizes are big-endian.
    const auto be32 = [](std::uint32_t v) {
        std::string out;
        for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    std::string out = aiff;
    if (out.size() % 2) out += '\0';
    out += "ID3 " + be32(static_cast<std::uint32_t>(tag.size())) + tag;
    if (tag.size() % 2) out += '\0';
    // As in RIFF, the FORM size excludes its own 8-byte header and includes any padding.
    out.replace(4, 4, be32(static_cast<std::uint32_t>(out.size() - 8)));
    return out;
}

}  // namespace tunova::test
