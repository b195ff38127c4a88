#include "ogg_wav_device.h"

#include <QFile>
#include <QtEndian>

#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tunova::shell {

// One decoding library behind a small interface: interleaved signed 16-bit
// little-endian samples, seekable by frame.
class OggDecoder {
public:
    virtual ~OggDecoder() = default;
    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    virtual qint64 frames() const = 0;
    virtual bool seekFrame(qint64 frame) = 0;
    // Decodes up to `maxFrames` frames into `out`; returns frames written,
    // 0 at the end of the stream, negative on a decoding error.
    virtual long read(qint16* out, int maxFrames) = 0;
};

namespace {

class VorbisDecoder final : public OggDecoder {
public:
    static std::unique_ptr<VorbisDecoder> open(const QByteArray& path) {
        auto decoder = std::unique_ptr<VorbisDecoder>(new VorbisDecoder);
        if (ov_fopen(path.constData(), &decoder->m_file) != 0) return nullptr;
        decoder->m_open = true;
        const vorbis_info* info = ov_info(&decoder->m_file, -1);
        const ogg_int64_t total = ov_pcm_total(&decoder->m_file, -1);
        if (!info || info->channels <= 0 || info->rate <= 0 || total < 0) return nullptr;
        decoder->m_channels = info->channels;
        decoder->m_rate = static_cast<int>(info->rate);
        decoder->m_frames = total;
        return decoder;
    }
    ~VorbisDecoder() override {
        if (m_open) ov_clear(&m_file);
    }
    int channels() const override { return m_channels; }
    int sampleRate() const override { return m_rate; }
    qint64 frames() const override { return m_frames; }
    bool seekFrame(qint64 frame) override { return ov_pcm_seek(&m_file, frame) == 0; }
    long read(qint16* out, int maxFrames) override {
        int section = 0;
        const int bytes = maxFrames * m_channels * 2;
        long got = 0;
        // ov_read may return fewer bytes than asked; a hole (OV_HOLE) is a
        // recoverable gap in the stream and is skipped.
        for (int attempt = 0; attempt < 8; ++attempt) {
            got = ov_read(&m_file, reinterpret_cast<char*>(out), bytes, 0, 2, 1, &section);
            if (got != OV_HOLE) break;
        }
        if (got < 0) return -1;
        // A chained file whose links change the channel layout cannot be
        // represented in one WAV header; treat it as the end of the audio.
        const vorbis_info* info = ov_info(&m_file, section);
        if (info && info->channels != m_channels) return 0;
        return got / (m_channels * 2);
    }

private:
    VorbisDecoder() { std::memset(&m_file, 0, sizeof m_file); }
    OggVorbis_File m_file;
    bool m_open = false;
    int m_channels = 0;
    int m_rate = 0;
    qint64 m_frames = 0;
};

// Opus always decodes at 48 kHz; it is down-mixed to stereo so that every
// channel layout fits one header.
class OpusDecoder final : public OggDecoder {
public:
    static std::unique_ptr<OpusDecoder> open(const QByteArray& path) {
        int error = 0;
        OggOpusFile* file = op_open_file(path.constData(), &error);
        if (!file) return nullptr;
        auto decoder = std::unique_ptr<OpusDecoder>(new OpusDecoder(file));
        const ogg_int64_t total = op_pcm_total(file, -1);
        if (total < 0) return nullptr;
        decoder->m_frames = total;
        return decoder;
    }
    ~OpusDecoder() override { op_free(m_file); }
    int channels() const override { return 2; }
    int sampleRate() const override { return 48000; }
    qint64 frames() const override { return m_frames; }
    bool seekFrame(qint64 frame) override { return op_pcm_seek(m_file, frame) == 0; }
    long read(qint16* out, int maxFrames) override {
        int got = 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            got = op_read_stereo(m_file, out, maxFrames * 2);
            if (got != OP_HOLE) break;
        }
        if (got < 0) return -1;
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
            for (int i = 0; i < got * 2; ++i) out[i] = qToLittleEndian(out[i]);
        }
        return got;
    }

private:
    explicit OpusDecoder(OggOpusFile* file) : m_file(file) {}
    OggOpusFile* m_file;
    qint64 m_frames = 0;
};

constexpr int kChunkFrames = 8192;

}  // namespace

QByteArray wavHeader(int channels, int sampleRate, qint64 frames) {
    const quint32 blockAlign = static_cast<quint32>(channels) * 2;
    // A RIFF size field is 32 bits; longer audio is cut to what fits.
    const quint64 maxData = 0xFFFFFFFFull - 36;
    const quint32 dataSize = static_cast<quint32>(
        std::min<quint64>(static_cast<quint64>(frames) * blockAlign, maxData - maxData % blockAlign));
    QByteArray header(OggWavDevice::kHeaderSize, '\0');
    char* h = header.data();
    auto put32 = [](char* at, quint32 v) { qToLittleEndian<quint32>(v, at); };
    auto put16 = [](char* at, quint16 v) { qToLittleEndian<quint16>(v, at); };
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataSize);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);  // fmt chunk size
    put16(h + 20, 1);   // PCM
    put16(h + 22, static_cast<quint16>(channels));
    put32(h + 24, static_cast<quint32>(sampleRate));
    put32(h + 28, static_cast<quint32>(sampleRate) * blockAlign);  // bytes per second
    put16(h + 32, static_cast<quint16>(blockAlign));
    put16(h + 34, 16);  // bits per sample
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataSize);
    return header;
}

std::unique_ptr<OggWavDevice> OggWavDevice::open(const QString& path, QString* error) {
    return openNative(QFile::encodeName(path), error);
}

std::unique_ptr<OggWavDevice> OggWavDevice::openNative(const QByteArray& native, QString* error) {
    std::unique_ptr<OggDecoder> decoder = VorbisDecoder::open(native);
    if (!decoder) decoder = OpusDecoder::open(native);
    if (!decoder) {
        if (error) *error = QStringLiteral("not an Ogg Vorbis or Opus file");
        return nullptr;
    }
    auto device = std::unique_ptr<OggWavDevice>(new OggWavDevice(std::move(decoder)));
    // Unbuffered: the engine seeks around for Range requests, and every read
    // must start exactly where it asks.
    device->QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device;
}

OggWavDevice::OggWavDevice(std::unique_ptr<OggDecoder> decoder)
    : m_decoder(std::move(decoder)), m_channels(m_decoder->channels()), m_sampleRate(m_decoder->sampleRate()),
      m_frames(m_decoder->frames()) {
    m_header = wavHeader(m_channels, m_sampleRate, m_frames);
    m_frames = qFromLittleEndian<quint32>(m_header.constData() + 40) / (m_channels * 2);
}

OggWavDevice::~OggWavDevice() = default;

qint64 OggWavDevice::size() const { return kHeaderSize + m_frames * m_channels * 2; }

bool OggWavDevice::seek(qint64 pos) {
    if (pos < 0 || pos > size()) return false;
    QIODevice::seek(pos);
    m_pos = pos;
    return true;
}

qint64 OggWavDevice::writeData(const char*, qint64) { return -1; }

void OggWavDevice::fill(qint64 dataOffset) {
    const int frameBytes = m_channels * 2;
    const qint64 frame = dataOffset / frameBytes;
    const qint64 want = std::min<qint64>(kChunkFrames, m_frames - frame);
    m_buffer.resize(want * frameBytes);
    m_bufferStart = frame * frameBytes;

    if (!m_decoderFailed && frame != m_decoderFrame) {
        // A short hop forward is decoded through rather than sought: it is
        // cheaper, and libopusfile lands a few thousand samples off on such
        // hops (measured), while decoding through is exact.
        const qint64 ahead = frame - m_decoderFrame;
        if (m_decoderFrame >= 0 && ahead > 0 && ahead <= m_sampleRate) {
            std::vector<qint16> scratch(static_cast<size_t>(kChunkFrames) * m_channels);
            qint64 skipped = 0;
            while (skipped < ahead) {
                const long got =
                    m_decoder->read(scratch.data(), static_cast<int>(std::min<qint64>(kChunkFrames, ahead - skipped)));
                if (got <= 0) break;
                skipped += got;
            }
            m_decoderFrame += skipped;
        }
        if (frame != m_decoderFrame) {
            if (m_decoder->seekFrame(frame))
                m_decoderFrame = frame;
            else
                m_decoderFailed = true;
        }
    }
    qint64 done = 0;
    auto* out = reinterpret_cast<qint16*>(m_buffer.data());
    while (!m_decoderFailed && done < want) {
        const long got = m_decoder->read(out + done * m_channels, static_cast<int>(want - done));
        if (got <= 0) {
            m_decoderFailed = got < 0;
            break;
        }
        done += got;
        m_decoderFrame += got;
    }
    // A stream that ends early or breaks still owes the length it announced:
    // the rest is silence, so the engine never sees a short file.
    if (done < want) std::memset(m_buffer.data() + done * frameBytes, 0, (want - done) * frameBytes);
    // After a shortfall the decoder position no longer matches; re-seek next time.
    if (done < want) m_decoderFrame = -1;
}

qint64 OggWavDevice::readData(char* data, qint64 maxSize) {
    const qint64 total = size();
    if (m_pos >= total) return maxSize > 0 ? -1 : 0;
    qint64 written = 0;
    while (written < maxSize && m_pos < total) {
        if (m_pos < kHeaderSize) {
            const qint64 n = std::min(maxSize - written, kHeaderSize - m_pos);
            std::memcpy(data + written, m_header.constData() + m_pos, n);
            written += n;
            m_pos += n;
            continue;
        }
        const qint64 offset = m_pos - kHeaderSize;
        if (offset < m_bufferStart || offset >= m_bufferStart + m_buffer.size()) fill(offset);
        if (m_buffer.isEmpty()) break;
        const qint64 inBuffer = offset - m_bufferStart;
        const qint64 n = std::min(maxSize - written, m_buffer.size() - inBuffer);
        std::memcpy(data + written, m_buffer.constData() + inBuffer, n);
        written += n;
        m_pos += n;
    }
    return written;
}

}  // namespace tunova::shell
