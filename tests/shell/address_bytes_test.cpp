// Media addresses of files whose names are not UTF-8: the page builds the
// address from the escaped text the scan gave it, and the host must open the
// file with the exact bytes of its name. Also the opening itself: only
// regular files, never waiting on a pipe.

#include "shell/addresses.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using tunova::shell::AddressKind;
using tunova::shell::fileAddress;
using tunova::shell::openAddressedFile;
using tunova::shell::parseAddress;

namespace {

QByteArray bytes(const char* s) { return QByteArray(s); }

TEST(AddressBytes, EscapedNamesDecodeToTheirRawBytes) {
    struct Case {
        const char* url;
        const char* native;
    };
    const Case cases[] = {
        // U+EFE9 and U+EFFF stand for the bytes 0xE9 and 0xFF.
        {"tunova://app/file/m/Caf%EE%BF%A9/%EE%BF%BFx.mp3", "/m/Caf\xE9/\xFFx.mp3"},
        {"tunova://app/decoded/m/%EE%BF%83%EE%BF%83.ogg", "/m/\xC3\xC3.ogg"},
        // Valid UTF-8 paths are their own bytes, whatever they hold.
        {"tunova://app/file/m/%D7%A9%D7%99%D7%A8.flac", "/m/\xD7\xA9\xD7\x99\xD7\xA8.flac"},
        {"tunova://app/file/m/a%20b%23.mp3", "/m/a b#.mp3"},
        // Escapes that stand for bytes which form valid UTF-8 cannot come from
        // the scan: the text is taken as it stands.
        {"tunova://app/file/m/%EE%BF%83%EE%BE%A9.mp3", "/m/\xEE\xBF\x83\xEE\xBE\xA9.mp3"},
    };
    for (const auto& c : cases) {
        const auto address = parseAddress(QUrl(QString::fromLatin1(c.url)));
        ASSERT_NE(address.kind, AddressKind::Invalid) << c.url;
        EXPECT_EQ(address.nativePath, bytes(c.native)) << c.url;
    }
}

TEST(AddressBytes, NulIsRefusedInEveryKindOfAddress) {
    for (const char* url : {"tunova://app/file/m/a%00.mp3", "tunova://app/decoded/m/a%00b.ogg",
                            "tunova://app/index.html%00.js", "tunova://app/assets/a%00"})
        EXPECT_EQ(parseAddress(QUrl(QString::fromLatin1(url))).kind, AddressKind::Invalid) << url;
}

TEST(AddressBytes, AFileWhoseNameIsNotUtf8OpensThroughItsAddress) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray raw = folder +
                           "/\xFC"
                           "ber \xFF.mp3";
    {
        FILE* f = std::fopen(raw.constData(), "wb");
        ASSERT_TRUE(f);
        std::fputs("0123456789", f);
        std::fclose(f);
    }
    // The text the scan hands the page: 0xFC and 0xFF escaped.
    const QString text = dir.path() + QString::fromUtf8(
                                          "/\xEE\xBF\xBC"
                                          "ber \xEE\xBF\xBF.mp3");
    const auto address = parseAddress(QUrl(fileAddress(text).toString(QUrl::FullyEncoded)));
    ASSERT_EQ(address.kind, AddressKind::File);
    EXPECT_EQ(address.path, text);
    EXPECT_EQ(address.nativePath, raw);
    QString error;
    const auto file = openAddressedFile(address, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_FALSE(file->isSequential());
    EXPECT_EQ(file->size(), 10);
    ASSERT_TRUE(file->seek(4));
    EXPECT_EQ(file->readAll(), QByteArray("456789"));
}

TEST(AddressBytes, OnlyRegularFilesOpenAndAPipeDoesNotHoldTheOpenUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.path() + QStringLiteral("/pipe.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x.mp3")));
    struct Case {
        QString path;
        QString error;
    };
    const Case cases[] = {
        {pipe, QStringLiteral("Not a regular file")},
        {dir.path() + QStringLiteral("/x.mp3"), QStringLiteral("Is a directory (os error 21)")},
        {dir.path() + QStringLiteral("/missing.mp3"), QStringLiteral("No such file or directory (os error 2)")},
    };
    for (const auto& c : cases) {
        const auto address = parseAddress(fileAddress(c.path));
        ASSERT_EQ(address.kind, AddressKind::File) << c.path.toStdString();
        QString error;
        EXPECT_FALSE(openAddressedFile(address, &error)) << c.path.toStdString();
        EXPECT_EQ(error, c.error) << c.path.toStdString();
    }
}

}  // namespace
