#include "text_decoding.h"

#include <unicode/ucsdet.h>
#include <unicode/unistr.h>

#include <memory>

#include "text.h"

namespace tunova::commands {

namespace {

struct DetectorClose {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

// The code page to read legacy text in. The detector names the ISO forms
// when no byte falls in 0x80–0x9F, but files of that kind are written in the
// Windows code pages that extend them (typographic quotes, the Hebrew
// points), so those are used.
std::string legacyCodePage(std::string_view bytes) {
    const std::string fallback = "windows-1252";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorClose> detector(ucsdet_open(&status));
    if (U_FAILURE(status)) return fallback;
    ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status)) return fallback;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode nameStatus = U_ZERO_ERROR;
        const std::string name = ucsdet_getName(matches[i], &nameStatus);
        if (U_FAILURE(nameStatus)) continue;
        // Not UTF-8 (the bytes are not valid UTF-8), and UTF-16 or -32
        // without a byte-order mark is only a guess from the zero bytes.
        if (name.rfind("UTF-", 0) == 0) continue;
        if (name == "ISO-8859-1") return "windows-1252";
        if (name == "ISO-8859-8" || name == "ISO-8859-8-I") return "windows-1255";
        return name;
    }
    return fallback;
}

std::string convertToUtf8(std::string_view bytes, const char* codePage) {
    const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), codePage);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string decodeText(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) return convertToUtf8(bytes.substr(2), "UTF-16LE");
        if (b0 == 0xFE && b1 == 0xFF) return convertToUtf8(bytes.substr(2), "UTF-16BE");
    }
    return convertToUtf8(bytes, legacyCodePage(bytes).c_str());
}

}  // namespace tunova::commands
