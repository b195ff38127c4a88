/*
 * Measures one file in a single pass: FFmpeg demuxes and decodes it, libswresample turns each
 * frame into interleaved floats, and libebur128 gathers loudness and peaks from them.
 * measureLoudness checks the file's kind, then a Measurement made for that one call runs the
 * packet loop. The resampler and the meter are made only when the first frame arrives, since that
 * frame settles the channel count and rate. Between packets the loop sleeps as the options ask and
 * looks at the cancel flag, the only state that measurements on different threads share here.
 */
#include "loudness_measure.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#include <ebur128.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform.h"

namespace tunova::commands {

namespace {

// Read by pace() after each packet and never set back to false, so one cancel also ends
// measurements started later, at their first packet.
std::atomic<bool> cancelled{false};

constexpr const char* kCannotMeasure = "The file's sound could not be measured";
// Decoding and measuring run this long between rests.
constexpr auto kStretch = std::chrono::milliseconds(20);

// The deleters get their pointer by value while the libraries' free functions want its address in
// order to null it. What gets nulled is this local copy, which is enough because the unique_ptr is
// already letting go.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ResamplerCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct MeterCloser {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};

// A cancelled run ends with this same error, so a caller cannot tell it from a file that does not
// decode.
Error cannotMeasure() { return Error{kCannotMeasure, codes::kNotAnAudioFile}; }

// Decodes the first audio stream into interleaved floats at its own rate and
// hands them to the meter, resting between stretches as `options` asks.
class Measurement {
public:
    explicit Measurement(const MeasureOptions& options) : options_(options) {}

    Result<MeasuredLoudness> run(const std::string& path) {
        // Only plain files, and only the containers the player takes: no
        // playlist or network format may lead the demuxer elsewhere.
        AVDictionary* open = nullptr;
        av_dict_set(&open, "protocol_whitelist", "file", 0);
        av_dict_set(&open, "format_whitelist", "mp3,wav,ogg,mov,aac,flac,aiff", 0);
        AVFormatContext* rawFormat = nullptr;
        // The explicit scheme keeps a path that itself holds a colon from being read as the name
        // of another protocol.
        const std::string url = "file:" + path;
        const int opened = avformat_open_input(&rawFormat, url.c_str(), nullptr, &open);
        // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
        // whether or not the open worked. On failure FFmpeg has freed the context itself, and
        // nothing is handed to format_.
        av_dict_free(&open);
        if (opened < 0) return cannotMeasure();
        format_.reset(rawFormat);
        if (avformat_find_stream_info(format_.get(), nullptr) < 0) return cannotMeasure();
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return cannotMeasure();
        codec_.reset(avcodec_alloc_context3(codec));
        // The container's parameters carry the setup data some codecs cannot start without, so
        // they must be copied before avcodec_open2.
        if (!codec_ || avcodec_parameters_to_context(codec_.get(), format_->streams[stream_]->codecpar) < 0 ||
            avcodec_open2(codec_.get(), codec, nullptr) < 0)
            return cannotMeasure();
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_) return cannotMeasure();

        stretchStart_ = std::chrono::steady_clock::now();
        while (av_read_frame(format_.get(), packet_.get()) >= 0) {
            // Packets of other streams, such as a cover picture stored as video, are dropped
            // undecoded but still pass through pace(), so cancelling works there too.
            const bool ours = packet_->stream_index == stream_;
            const int sent = ours ? avcodec_send_packet(codec_.get(), packet_.get()) : 0;
            av_packet_unref(packet_.get());
            // A damaged packet is skipped, as a player would.
            if (ours && sent >= 0 && !drain()) return cannotMeasure();
            if (!pace()) return cannotMeasure();
        }
        // A null packet tells the decoder that the input has ended. It then hands out the frames
        // it was holding back, which the drain below adds to the meter; without this the end of
        // the track could go unmeasured.
        avcodec_send_packet(codec_.get(), nullptr);
        if (!drain()) return cannotMeasure();
        // The meter exists only once a frame has been decoded, so a null one here means the stream
        // gave no sound at all.
        if (!meter_) return cannotMeasure();

        MeasuredLoudness result;
        // The result is also minus infinity when the sound is too short to fill one 400 ms gating
        // block, so such a file ends at -70 as silence does.
        if (ebur128_loudness_global(meter_.get(), &result.integrated) != EBUR128_SUCCESS) return cannotMeasure();
        // Silence measures as minus infinity; keep a finite number.
        if (!std::isfinite(result.integrated)) result.integrated = -70;
        // The loudest channel decides: peaks of 0.5 and 0.9 give 0.9. A channel whose peak cannot
        // be read is passed over.
        for (unsigned c = 0; c < channels_; ++c) {
            double peak = 0;
            if (ebur128_sample_peak(meter_.get(), c, &peak) == EBUR128_SUCCESS)
                result.peak = std::max(result.peak, peak);
        }
        return result;
    }

private:
    // Takes every frame the decoder has ready; false on a failure that ends
    // the measurement.
    bool drain() {
        // EAGAIN means the decoder wants another packet, EOF that it is empty after the final null
        // packet. Emptying it after each packet makes room for the next one to be sent.
        while (true) {
            const int got = avcodec_receive_frame(codec_.get(), frame_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return true;  // a frame the decoder could not make: go on
            const bool ok = take(*frame_);
            av_frame_unref(frame_.get());
            if (!ok) return false;
        }
    }

    // Fixes channels_ and rate_ for the rest of the run and builds the converter and the meter to
    // match. Input and output share layout and rate, so the converter changes only the sample
    // format and the planar or interleaved arrangement.
    bool start(const AVFrame& frame) {
        channels_ = static_cast<unsigned>(frame.ch_layout.nb_channels);
        rate_ = frame.sample_rate;
        if (channels_ == 0 || rate_ <= 0) return false;
        SwrContext* raw = nullptr;
        // This FFmpeg's resampler takes the layouts as modifiable.
        AVChannelLayout layout{};
        if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) return false;
        const int made = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLT, rate_, &layout,
                                             static_cast<AVSampleFormat>(frame.format), rate_, 0, nullptr);
        av_channel_layout_uninit(&layout);
        // swr_init is reached only when the allocation worked, and swr_free accepts a null
        // pointer, so one branch cleans up after both failures.
        if (made < 0 || swr_init(raw) < 0) {
            swr_free(&raw);
            return false;
        }
        resampler_.reset(raw);
        meter_.reset(
            ebur128_init(channels_, static_cast<unsigned long>(rate_), EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK));
        if (!meter_) return false;
        // A single channel is heard from both sides.
        if (channels_ == 1) ebur128_set_channel(meter_.get(), 0, EBUR128_DUAL_MONO);
        return true;
    }

    bool take(const AVFrame& frame) {
        if (!meter_ && !start(frame)) return false;
        // A stream that changes its layout midway is measured as it began.
        if (static_cast<unsigned>(frame.ch_layout.nb_channels) != channels_ || frame.sample_rate != rate_) return true;
        // An upper bound in samples per channel, so the buffer needs that many times the channels:
        // room for 1024 stereo samples takes 2048 floats.
        const int room = swr_get_out_samples(resampler_.get(), frame.nb_samples);
        if (room <= 0) return true;
        buffer_.resize(static_cast<std::size_t>(room) * channels_);
        auto* out = reinterpret_cast<std::uint8_t*>(buffer_.data());
        const int made = swr_convert(resampler_.get(), &out, room,
                                     const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        if (made < 0) return false;
        // Both swr_convert and the meter count samples per channel, so `made` is passed on without
        // multiplying by the channels.
        return ebur128_add_frames_float(meter_.get(), buffer_.data(), static_cast<std::size_t>(made)) ==
               EBUR128_SUCCESS;
    }

    // Rests after each stretch of work; false when asked to stop.
    bool pace() {
        if (cancelled.load()) return false;
        // Without a rest the clock is never read, but the cancel check above still runs.
        if (options_.rest <= 0) return true;
        const auto now = std::chrono::steady_clock::now();
        const auto worked = now - stretchStart_;
        if (worked < kStretch) return true;
        // The rest follows the time really worked, not the nominal stretch: 25 ms of work with a
        // rest of 2 sleeps 50 ms. The product is a floating-point duration and is cast back to the
        // clock's own unit.
        std::this_thread::sleep_for(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(worked * options_.rest));
        // Restarted after the sleep, so that the rest is not counted as work in the next stretch.
        stretchStart_ = std::chrono::steady_clock::now();
        return true;
    }

    // Held by reference: the caller's options must outlive the Measurement, as they do within
    // measureLoudness.
    const MeasureOptions& options_;
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<AVFrame, FrameCloser> frame_;
    std::unique_ptr<AVPacket, PacketCloser> packet_;
    std::unique_ptr<SwrContext, ResamplerCloser> resampler_;
    std::unique_ptr<ebur128_state, MeterCloser> meter_;
    int stream_ = -1;
    unsigned channels_ = 0;
    int rate_ = 0;
    std::vector<float> buffer_;
    std::chrono::steady_clock::time_point stretchStart_;
};

}  // namespace

void cancelLoudnessMeasurements() { cancelled = true; }

Result<MeasuredLoudness> measureLoudness(const std::string& path, const MeasureOptions& options) {
    const auto status = platform::fileStatus(path);
    if (!status)
        return status.errorCode() == codes::kNotFound ? Error{errors::kFileNotFound, codes::kNotFound}
                                                      : status.failure();
    // Checked before FFmpeg opens anything, because opening a pipe could block and a device has no
    // end to reach.
    if (status.value().kind != platform::FileKind::Regular)
        return Error{errors::kNotARegularFile, codes::kNotARegularFile};
    // FFmpeg's log level is one setting for the whole process. The static initialiser sets it
    // once, even when several threads measure first at the same moment.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    Measurement measurement(options);
    return measurement.run(path);
}

}  // namespace tunova::commands
