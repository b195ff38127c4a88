#pragma once
// A command's outcome: either its value or one plain error text with, where
// the failure is of a known kind, a stable code beside it. Commands return
// these instead of throwing, so the bridge has a single place where failures
// become the page's error string. The English text is for logs and tools; the
// page says a coded failure in the interface's language.

#include <optional>
#include <string>
#include <utility>

namespace tunova::commands {

struct Error {
    std::string text;
    // One of `codes` below, or empty when the failure is of no kind the page
    // names (the page then shows the text itself).
    std::string code = {};
};

// Stands for "no value" in commands whose result is JSON null or true.
struct Unit {};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}      // NOLINT: implicit on purpose
    Result(Error error) : error_(std::move(error)) {}  // NOLINT

    bool ok() const noexcept { return value_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const std::string& error() const noexcept { return error_.text; }
    const std::string& errorCode() const noexcept { return error_.code; }
    // The whole failure, to hand on unchanged as another command's result.
    const Error& failure() const noexcept { return error_; }

private:
    std::optional<T> value_;
    Error error_;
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
// The page asked for a file or folder the user has not handed to the player
// (see grants.h).
inline constexpr const char* kNotGranted = "Not a file or folder given to the player";
}  // namespace errors

// The stable names of the kinds of failure. The page knows each by heart and
// says it in the interface's language; they never change with the system's
// language or platform, unlike the texts.
namespace codes {
inline constexpr const char* kNotFound = "not-found";
inline constexpr const char* kPermissionDenied = "permission-denied";
inline constexpr const char* kNoSpace = "no-space";
inline constexpr const char* kReadOnly = "read-only";
inline constexpr const char* kIsDirectory = "is-directory";
inline constexpr const char* kNotARegularFile = "not-regular-file";
inline constexpr const char* kNotAnAudioFile = "not-audio-file";
inline constexpr const char* kInvalidText = "invalid-text";
inline constexpr const char* kTooLarge = "too-large";
inline constexpr const char* kNameTooLong = "name-too-long";
inline constexpr const char* kInvalidPath = "invalid-path";
inline constexpr const char* kInUse = "in-use";
inline constexpr const char* kDeviceError = "device-error";
inline constexpr const char* kWriteFailed = "write-failed";
inline constexpr const char* kScanFailed = "scan-failed";
inline constexpr const char* kNotGranted = "not-granted";
}  // namespace codes

// "<system message> (os error N)", the form every operating-system failure
// takes on the bridge, and the code of its kind (empty for a kind the page
// does not name). Each platform file defines both.
std::string osErrorText(int errorNumber);
std::string osErrorCode(int errorNumber);
inline Error osError(int errorNumber) { return Error{osErrorText(errorNumber), osErrorCode(errorNumber)}; }

}  // namespace tunova::commands
