#pragma once
// An Ogg Vorbis or Ogg Opus file presented as a 16-bit PCM WAV file. The web
// engine we ship cannot play Ogg Vorbis, so the scheme handler serves this
// device instead. It is seekable and reports the full WAV length up front,
// which lets the engine issue Range requests (and so seek) as it would on a
// real WAV file; only the part that is read gets decoded.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>

namespace tunova::shell {

class OggDecoder;

class OggWavDevice final : public QIODevice {
public:
    // Opens `path` (Vorbis first, then Opus). On failure returns null and puts
    // a short reason into `error`. The device is returned open for reading.
    static std::unique_ptr<OggWavDevice> open(const QString& path, QString* error = nullptr);
    // The same by the file's path as the system's bytes, for names that are
    // not UTF-8.
    static std::unique_ptr<OggWavDevice> openNative(const QByteArray& nativePath, QString* error = nullptr);
    ~OggWavDevice() override;

    static constexpr qint64 kHeaderSize = 44;

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    // Length of the PCM data in sample frames (one sample per channel).
    qint64 frames() const { return m_frames; }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    explicit OggWavDevice(std::unique_ptr<OggDecoder> decoder);
    // Decodes the chunk that holds PCM byte `dataOffset` into m_buffer.
    void fill(qint64 dataOffset);

    std::unique_ptr<OggDecoder> m_decoder;
    int m_channels = 0;
    int m_sampleRate = 0;
    qint64 m_frames = 0;
    QByteArray m_header;
    qint64 m_pos = 0;
    // Decoded PCM bytes [m_bufferStart, m_bufferStart + m_buffer.size()) of the data chunk.
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
    // The frame the decoder will produce next, so sequential reads never seek.
    qint64 m_decoderFrame = 0;
    bool m_decoderFailed = false;
};

// Builds the 44-byte header of a 16-bit PCM WAV file holding `frames` frames.
QByteArray wavHeader(int channels, int sampleRate, qint64 frames);

}  // namespace tunova::shell
