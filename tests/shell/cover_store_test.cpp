// The cover address's pictures: read from the audio file, kept in memory while
// the file is unchanged and within the byte budget, and sent with an image type.

#include "shell/cover_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using tunova::shell::CoverStore;
using tunova::shell::rasterImageType;

namespace {

QString fixture(const char* name) {
    const char* dir = std::getenv("TUNOVA_FIXTURES");
    return dir ? QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromUtf8(name) : QString();
}

// Copies a fixture over `target` (replacing it), as a tag editor's save would.
void put(const char* name, const QString& target) {
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(fixture(name), target)) << name;
}

}  // namespace

TEST(CoverStore, ReadsTheEmbeddedPictureAndReadsAgainWhenTheFileChanges) {
    if (!std::getenv("TUNOVA_FIXTURES")) GTEST_SKIP() << "TUNOVA_FIXTURES names the generated fixture folder";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.flac"));
    put("tagged.flac", path);
    CoverStore store;
    const auto first = store.picture(QFile::encodeName(path));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->contentType, "image/png");
    EXPECT_TRUE(first->data.startsWith("\x89PNG"));
    EXPECT_EQ(store.keptBytes(), first->data.size());
    const auto again = store.picture(QFile::encodeName(path));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data, first->data);

    // The same path now holds a file without a picture: the kept one is stale.
    put("tone.flac", path);
    EXPECT_FALSE(store.picture(QFile::encodeName(path)));
    EXPECT_FALSE(store.picture(QFile::encodeName(dir.filePath(QStringLiteral("missing.flac")))));
    EXPECT_FALSE(store.picture(QFile::encodeName(dir.path())));

    // A picture that is no raster image, whatever its tag claims, is not given.
    put("svg-cover.flac", path);
    EXPECT_FALSE(store.picture(QFile::encodeName(path)));
}

TEST(CoverStore, KeepsNoMoreThanItsBudget) {
    if (!std::getenv("TUNOVA_FIXTURES")) GTEST_SKIP() << "TUNOVA_FIXTURES names the generated fixture folder";
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.flac"));
    const QString b = dir.filePath(QStringLiteral("b.m4a"));
    put("tagged.flac", a);
    put("tagged.m4a", b);
    CoverStore probe;
    const qsizetype one = probe.picture(QFile::encodeName(a))->data.size();

    // Room for one picture: the older one goes when the next is kept.
    CoverStore store(one);
    ASSERT_TRUE(store.picture(QFile::encodeName(a)));
    ASSERT_TRUE(store.picture(QFile::encodeName(b)));
    EXPECT_LE(store.keptBytes(), one);
    // A picture larger than the whole budget is still served.
    CoverStore tiny(1);
    EXPECT_TRUE(tiny.picture(QFile::encodeName(a)));
    EXPECT_EQ(tiny.keptBytes(), 0);
}

TEST(CoverStore, OnlyRasterImagesByTheirBytes) {
    struct Case {
        QByteArray data, type;
    };
    const Case cases[] = {
        {"\x89PNG....", "image/png"},
        {"\xFF\xD8\xFF\xE0", "image/jpeg"},
        {"GIF89a", "image/gif"},
        {QByteArrayLiteral("RIFF\x10\0\0\0WEBPVP8 "), "image/webp"},
        {"BM\x3A\0\0\0", "image/bmp"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>", ""},
        {"<?xml version=\"1.0\"?><svg/>", ""},
        {"<html><script>fetch('/')</script>", ""},
        {"plain text", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(rasterImageType(c.data), c.type) << c.data.constData();
}
