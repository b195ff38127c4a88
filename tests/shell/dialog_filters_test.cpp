// The page's dialog filters in Qt's syntax.

#include "shell/dialog_filters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using tunova::shell::dialogFilterString;
using tunova::shell::fileNameForFilter;
using tunova::shell::firstFilterExtension;
using tunova::shell::nameFilterExtension;

namespace {

QJsonValue json(const char* text) { return QJsonDocument::fromJson(text).array(); }

TEST(DialogFilters, ToQtSyntax) {
    const std::pair<const char*, const char*> cases[] = {
        {R"j([{"name":"Playlist","extensions":["json"]}])j", "Playlist (*.json)"},
        {R"j([{"name":"Audio","extensions":["mp3",".ogg"," flac "]},{"name":"All","extensions":["*"]}])j",
         "Audio (*.mp3 *.ogg *.flac);;All (*)"},
        // Names lose the characters that end Qt's pattern list.
        {R"j([{"name":"Backup (JSON)","extensions":["json"]}])j", "Backup JSON (*.json)"},
        // Unsafe or empty extensions are dropped; an empty filter disappears.
        {R"j([{"name":"X","extensions":["a b","c)","","d;e"]},{"name":"Y","extensions":["y"]}])j", "Y (*.y)"},
        {R"j([{"extensions":["lrc"]}])j", "*.lrc (*.lrc)"},
        {R"j([])j", ""},
        {R"j([{"name":"N"}])j", ""},
    };
    for (const auto& [input, want] : cases)
        EXPECT_EQ(dialogFilterString(json(input)), QString::fromUtf8(want)) << input;
    EXPECT_EQ(dialogFilterString(QJsonValue()), QString());
}

TEST(DialogFilters, FirstExtensionForTheSaveSuffix) {
    EXPECT_EQ(firstFilterExtension(json(R"j([{"name":"P","extensions":[".json","txt"]}])j")), QStringLiteral("json"));
    EXPECT_EQ(
        firstFilterExtension(json(R"j([{"name":"bad","extensions":["a b"]},{"name":"P","extensions":["m3u"]}])j")),
        QStringLiteral("m3u"));
    EXPECT_EQ(firstFilterExtension(json(R"j([{"name":"All","extensions":["*"]}])j")), QString());
    EXPECT_EQ(firstFilterExtension(QJsonValue()), QString());
}

TEST(DialogFilters, ExtensionOfThePickedFilter) {
    const std::pair<const char*, const char*> cases[] = {
        {"M3U Playlist (*.m3u8 *.m3u)", "m3u8"},
        {"JSON Playlist (*.json)", "json"},
        {"All (*)", ""},
        {"No patterns", ""},
    };
    for (const auto& [filter, want] : cases)
        EXPECT_EQ(nameFilterExtension(QString::fromUtf8(filter)), QString::fromUtf8(want)) << filter;
    // What dialogFilterString writes reads back as its first extension.
    const QString written = dialogFilterString(json(R"j([{"name":"M3U Playlist","extensions":["m3u8","m3u"]}])j"));
    EXPECT_EQ(nameFilterExtension(written), QStringLiteral("m3u8"));
}

TEST(DialogFilters, NameFollowsThePickedFormat) {
    const QJsonValue offered = json(
        R"j([{"name":"JSON Playlist","extensions":["json"]},{"name":"M3U Playlist","extensions":["m3u8","m3u"]}])j");
    const QString m3uFilter = QStringLiteral("M3U Playlist (*.m3u8 *.m3u)");
    const QString jsonFilter = QStringLiteral("JSON Playlist (*.json)");
    struct Case {
        const char* name;
        QString filter;
        const char* want;
    };
    const Case cases[] = {
        {"Evening.json", m3uFilter, "Evening.m3u8"},
        {"Evening.JSON", m3uFilter, "Evening.m3u8"},
        {"Evening.m3u8", jsonFilter, "Evening.json"},
        {"Evening.m3u", jsonFilter, "Evening.json"},
        {"Mix 1.2.json", m3uFilter, "Mix 1.2.m3u8"},
        // The picked format's own extension, and names of no offered format, stay.
        {"Evening.m3u", m3uFilter, "Evening.m3u"},
        {"Evening.json", jsonFilter, "Evening.json"},
        {"Evening", m3uFilter, "Evening"},
        {"notes.txt", m3uFilter, "notes.txt"},
        {".json", m3uFilter, ".json"},
        {"Evening.json", QStringLiteral("All (*)"), "Evening.json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileNameForFilter(QString::fromUtf8(c.name), offered, c.filter), QString::fromUtf8(c.want)) << c.name;
}

}  // namespace
