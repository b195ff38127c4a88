// Media addresses of a file the program replaces: the ones served before keep
// reading the content they started with, others read the new file.

#include "shell/media_pins.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <thread>

using tunova::shell::MediaPins;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Replaces the file as the tag writer does: new content renamed over it.
void replace(const QString& path, const QByteArray& bytes) {
    write(path + ".new", bytes);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + ".new", path));
}

QByteArray readFrom(QIODevice& device, qint64 at, qint64 count) {
    EXPECT_TRUE(device.seek(at));
    return device.read(count);
}

struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("song.m4a"));
    QByteArray native = QFile::encodeName(path);
    QByteArray before = QByteArray("old-header|") + QByteArray(100000, 'a') + "|old-tail";
    QByteArray after = QByteArray("new-header-grown|") + QByteArray(200000, 'b') + "|new-tail";
    Fixture() { write(path, before); }
};

}  // namespace

TEST(MediaPins, AddressesServedBeforeAReplaceKeepTheirContent) {
    Fixture f;
    MediaPins pins;
    pins.noteServed(f.native, QString());
    pins.noteServed(f.native, QStringLiteral("rev=x-1"));
    EXPECT_EQ(pins.openPinned(f.native, QString()), nullptr) << "nothing is pinned before a replace";

    pins.pinBeforeReplace(f.native);
    replace(f.path, f.after);

    for (const QString& revision : {QString(), QStringLiteral("rev=x-1")}) {
        auto device = pins.openPinned(f.native, revision);
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(device->isSequential());
        EXPECT_EQ(device->size(), f.before.size());
        // Out of order, as a player's ranged requests read.
        EXPECT_EQ(readFrom(*device, f.before.size() - 9, 100), QByteArray("|old-tail"));
        EXPECT_EQ(readFrom(*device, 0, 11), QByteArray("old-header|"));
    }
    // A new revision of the address, an unknown one and another file read the present file.
    EXPECT_EQ(pins.openPinned(f.native, QStringLiteral("rev=x-2")), nullptr);
    EXPECT_EQ(pins.openPinned(QFile::encodeName(f.dir.filePath(QStringLiteral("other.m4a"))), QString()), nullptr);
}

TEST(MediaPins, DevicesReadTheirOwnPositionsAtOnce) {
    Fixture f;
    MediaPins pins;
    pins.noteServed(f.native, QString());
    pins.pinBeforeReplace(f.native);
    replace(f.path, f.after);
    auto a = pins.openPinned(f.native, QString());
    auto b = pins.openPinned(f.native, QString());
    ASSERT_TRUE(a && b);
    QByteArray fromA, fromB;
    std::thread ta([&] {
        for (int i = 0; i < 200; ++i) fromA = readFrom(*a, 0, 11);
    });
    std::thread tb([&] {
        for (int i = 0; i < 200; ++i) fromB = readFrom(*b, f.before.size() - 9, 9);
    });
    ta.join();
    tb.join();
    EXPECT_EQ(fromA, QByteArray("old-header|"));
    EXPECT_EQ(fromB, QByteArray("|old-tail"));
}

TEST(MediaPins, PinsGoWhenUnreadOrTooMany) {
    Fixture f;
    {
        MediaPins pins(std::chrono::seconds(0));
        pins.noteServed(f.native, QString());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Served too long ago: nothing to keep.
        pins.pinBeforeReplace(f.native);
        EXPECT_EQ(pins.openPinned(f.native, QString()), nullptr);
    }
    MediaPins pins(std::chrono::minutes(30), 2);
    for (const char* revision : {"rev=1", "rev=2", "rev=3"}) pins.noteServed(f.native, QString::fromLatin1(revision));
    pins.pinBeforeReplace(f.native);
    int kept = 0;
    for (const char* revision : {"rev=1", "rev=2", "rev=3"})
        kept += pins.openPinned(f.native, QString::fromLatin1(revision)) != nullptr;
    EXPECT_EQ(kept, 2);
}

TEST(MediaPins, ARequestUnderWayOutlivesItsPin) {
    Fixture f;
    auto pins = std::make_unique<MediaPins>();
    pins->noteServed(f.native, QString());
    pins->pinBeforeReplace(f.native);
    replace(f.path, f.after);
    auto device = pins->openPinned(f.native, QString());
    ASSERT_NE(device, nullptr);
    pins.reset();
    EXPECT_EQ(readFrom(*device, 0, 11), QByteArray("old-header|"));
}
