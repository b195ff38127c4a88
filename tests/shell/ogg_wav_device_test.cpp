// The Ogg-to-WAV device: header and total length announced up front, and any
// byte range read after a seek equals the same range of a straight read, so
// the engine's Range requests (seeking) get the right audio.

#include "shell/ogg_wav_device.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using tunova::shell::OggWavDevice;
using tunova::shell::wavHeader;

namespace {

quint32 u32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

TEST(WavHeader, DescribesSixteenBitPcm) {
    const QByteArray h = wavHeader(2, 44100, 1000);
    ASSERT_EQ(h.size(), OggWavDevice::kHeaderSize);
    EXPECT_EQ(h.left(4), "RIFF");
    EXPECT_EQ(u32(h, 4), 36u + 4000u);
    EXPECT_EQ(h.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(h, 16), 16u);
    EXPECT_EQ(u16(h, 20), 1u);       // PCM
    EXPECT_EQ(u16(h, 22), 2u);       // channels
    EXPECT_EQ(u32(h, 24), 44100u);   // rate
    EXPECT_EQ(u32(h, 28), 176400u);  // bytes per second
    EXPECT_EQ(u16(h, 32), 4u);       // block align
    EXPECT_EQ(u16(h, 34), 16u);      // bits
    EXPECT_EQ(h.mid(36, 4), "data");
    EXPECT_EQ(u32(h, 40), 4000u);
}

struct Fixture {
    const char* name;
    const char* codec;
    int channels;
    int rate;          // rate given to the encoder
    int expectedRate;  // rate of the decoded WAV (Opus always decodes at 48 kHz)
    int expectedChannels;
    // Vorbis decodes bit for bit the same after a seek; Opus converges after
    // its pre-roll but differs in the last bits, so it is compared with a
    // tolerance well below the tone's amplitude.
    bool exactAfterSeek;
};

// Compares `got` with the same range of `all`: bytes of the header exactly,
// samples within `tolerance`.
::testing::AssertionResult sameRange(const QByteArray& all, qint64 offset, const QByteArray& got, int tolerance) {
    if (got.size() != std::min<qint64>(all.size() - offset, got.size()) || got.isEmpty())
        return ::testing::AssertionFailure() << "read " << got.size() << " bytes";
    const QByteArray want = all.mid(offset, got.size());
    if (want.size() != got.size())
        return ::testing::AssertionFailure() << "size " << got.size() << " vs " << want.size();
    for (qint64 i = 0; i < got.size(); ++i) {
        const qint64 at = offset + i;
        if (at < OggWavDevice::kHeaderSize) {
            if (got[i] != want[i]) return ::testing::AssertionFailure() << "header byte " << at;
            continue;
        }
        if ((at - OggWavDevice::kHeaderSize) % 2 != 0 || i + 1 >= got.size()) continue;
        const int a = qFromLittleEndian<qint16>(got.constData() + i);
        const int b = qFromLittleEndian<qint16>(want.constData() + i);
        if (std::abs(a - b) > tolerance)
            return ::testing::AssertionFailure() << "sample at byte " << at << ": " << a << " vs " << b;
    }
    return ::testing::AssertionSuccess();
}

class OggWavDeviceTest : public testing::TestWithParam<Fixture> {
protected:
    void SetUp() override {
        const QString ffmpeg = QStringLiteral(TUNOVA_FFMPEG);
        if (ffmpeg.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(dir.isValid());
        const Fixture& f = GetParam();
        path = dir.filePath(QString::fromLatin1(f.name));
        // Two seconds of a 440 Hz tone.
        QProcess p;
        p.start(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                         QStringLiteral("sine=frequency=440:duration=2:sample_rate=%1").arg(f.rate), "-ac",
                         QString::number(f.channels), "-c:a", QString::fromLatin1(f.codec), path});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QTemporaryDir dir;
    QString path;
};

TEST_P(OggWavDeviceTest, AnnouncesFormatAndLength) {
    const Fixture& f = GetParam();
    QString error;
    auto device = OggWavDevice::open(path, &error);
    ASSERT_TRUE(device) << error.toStdString();
    EXPECT_EQ(device->channels(), f.expectedChannels);
    EXPECT_EQ(device->sampleRate(), f.expectedRate);
    // Two seconds, give or take the codec's padding.
    EXPECT_NEAR(static_cast<double>(device->frames()) / f.expectedRate, 2.0, 0.05);
    EXPECT_FALSE(device->isSequential());
    EXPECT_EQ(device->size(), OggWavDevice::kHeaderSize + device->frames() * f.expectedChannels * 2);

    const QByteArray all = device->readAll();
    ASSERT_EQ(all.size(), device->size());
    const QByteArray header = all.left(OggWavDevice::kHeaderSize);
    EXPECT_EQ(header, wavHeader(f.expectedChannels, f.expectedRate, device->frames()));
    EXPECT_TRUE(device->atEnd());

    // The audio is the tone: count rising zero crossings of the first channel
    // over the middle second.
    const auto* samples = reinterpret_cast<const qint16*>(all.constData() + OggWavDevice::kHeaderSize);
    const qint64 start = f.expectedRate / 2;
    int crossings = 0;
    double energy = 0;
    for (qint64 i = start; i < start + f.expectedRate; ++i) {
        const qint16 a = samples[(i - 1) * f.expectedChannels];
        const qint16 b = samples[i * f.expectedChannels];
        if (a < 0 && b >= 0) ++crossings;
        energy += double(b) * b;
    }
    EXPECT_NEAR(crossings, 440, 3);
    EXPECT_GT(std::sqrt(energy / f.expectedRate), 1000.0);
}

TEST_P(OggWavDeviceTest, RangesAfterSeekMatchStraightRead) {
    auto reference = OggWavDevice::open(path);
    ASSERT_TRUE(reference);
    const QByteArray all = reference->readAll();
    const qint64 size = all.size();

    auto device = OggWavDevice::open(path);
    ASSERT_TRUE(device);
    // Ranges in a deliberately jumpy order: backwards, across the header,
    // mid-frame offsets, the very end.
    const std::pair<qint64, qint64> ranges[] = {{size / 2, 65536},   {10, 100},     {size - 1000, 1000},
                                                {1234567 % size, 3}, {0, 44},       {size / 3 + 1, 4099},
                                                {size / 2, 65536},   {size - 1, 10}};
    for (const auto& [offset, length] : ranges) {
        ASSERT_TRUE(device->seek(offset));
        const QByteArray got = device->read(length);
        EXPECT_EQ(got.size(), all.mid(offset, length).size()) << "at " << offset;
        if (GetParam().exactAfterSeek)
            EXPECT_EQ(got, all.mid(offset, length)) << "at " << offset << " length " << length;
        else
            EXPECT_TRUE(sameRange(all, offset, got, 600)) << "at " << offset << " length " << length;
        EXPECT_EQ(device->pos(), offset + got.size());
    }
    EXPECT_TRUE(device->seek(size));
    EXPECT_TRUE(device->read(16).isEmpty());
    EXPECT_FALSE(device->seek(size + 1));
}

INSTANTIATE_TEST_SUITE_P(Codecs, OggWavDeviceTest,
                         testing::Values(Fixture{"tone.ogg", "libvorbis", 2, 44100, 44100, 2, true},
                                         Fixture{"mono.ogg", "libvorbis", 1, 22050, 22050, 1, true},
                                         Fixture{"tone.opus", "libopus", 1, 48000, 48000, 2, false}),
                         [](const testing::TestParamInfo<Fixture>& param) {
                             QString n = QString::fromLatin1(param.param.name);
                             n.replace(QLatin1Char('.'), QLatin1Char('_'));
                             return n.toStdString();
                         });

TEST(OggWavDevice, RefusesFilesThatAreNotOgg) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fake.ogg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    QString error;
    EXPECT_FALSE(OggWavDevice::open(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(OggWavDevice::open(dir.filePath(QStringLiteral("missing.ogg"))));
}

}  // namespace
