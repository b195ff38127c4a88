#pragma once
// A command's outcome: either its value or one plain error text. Commands
// return these instead of throwing, so the bridge has a single place where
// failures become the page's error string.

#include <optional>
#include <string>
#include <utility>

namespace tunova::commands {

struct Error {
    std::string text;
};

// Stands for "no value" in commands whose result is JSON null or true.
struct Unit {};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}           // NOLINT: implicit on purpose
    Result(Error error) : error_(std::move(error.text)) {}  // NOLINT

    bool ok() const noexcept { return value_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const std::string& error() const noexcept { return error_; }

private:
    std::optional<T> value_;
    std::string error_;
};

// The fixed texts the page knows by heart.
namespace errors {
inline constexpr const char* kDirectoryDoesNotExist = "Directory does not exist";
inline constexpr const char* kFailedToScanDirectory = "Failed to scan directory";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInvalidFilePath = "Invalid file path";
inline constexpr const char* kLrcFileNotFound = "LRC file not found";
inline constexpr const char* kInvalidUtf8 = "stream did not contain valid UTF-8";
// Pipes, devices and sockets: reading one could wait forever or never end.
inline constexpr const char* kNotARegularFile = "Not a regular file";
// The tag writer refuses content it does not recognise as audio, rather than
// putting a tag in front of a document or a picture.
inline constexpr const char* kNotAnAudioFile = "Not an audio file";
}  // namespace errors

// "<system message> (os error N)", the form every operating-system failure
// takes on the bridge. Each platform file defines it.
std::string osErrorText(int errorNumber);
inline Error osError(int errorNumber) { return Error{osErrorText(errorNumber)}; }

}  // namespace tunova::commands
