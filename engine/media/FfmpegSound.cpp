// The media module's sound-track reader: FFmpeg's demuxer, decoders and resampler, because
// OpenCV's video reader gives no sound.

#include "engine/media/MediaModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <vector>

namespace bv::media {
namespace {

// av_strerror writes a generic message even for a code it does not know, so the text is usable
// either way.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's free functions take the address of the pointer in order to null it. The by-value
// parameter supplies such an address in this and the following closers; unique_ptr calls them only
// for non-null pointers.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// An opened sound track: the file, its audio decoder and a converter to interleaved floats.
struct TrackDecoder {
    // Members are destroyed in reverse order: converter, decoder, then file. Whatever openTrack
    // managed to set before failing is released the same way.
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::unique_ptr<SwrContext, SwrCloser> swr;
    int stream = -1;
    // Frames per second of both the source and the output, as the converter does not resample.
    int rate = 0;
    int channels = 0; // 1 or 2: more are mixed down to stereo
};

// Fills `t` step by step, each step relying on the one before. On false, `error` holds the reason
// and `t` may be partly filled, so it must not be decoded from.
bool openTrack(const std::string& path, TrackDecoder& t, std::string& error) {
    AVFormatContext* rawFormat = nullptr;
    int rc = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr);
    // On failure avformat_open_input has already freed the context, so there is nothing to hand to
    // t.format yet.
    if (rc < 0) {
        error = avError(rc);
        return false;
    }
    t.format.reset(rawFormat);
    // Some formats do not give full stream parameters in their header; this reads ahead to find
    // them before a stream is chosen.
    if ((rc = avformat_find_stream_info(t.format.get(), nullptr)) < 0) {
        error = avError(rc);
        return false;
    }
    const AVCodec* codec = nullptr;
    // Picks the stream and a decoder for it together. Sound that this FFmpeg build has no decoder
    // for also gives a negative result, and so ends as "no sound track".
    t.stream = av_find_best_stream(t.format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (t.stream < 0 || !codec) {
        error = "no sound track";
        return false;
    }
    t.decoder.reset(avcodec_alloc_context3(codec));
    // The container's parameters must be copied into the context before it is opened, since
    // decoders may need them for their setup.
    if (!t.decoder ||
        avcodec_parameters_to_context(t.decoder.get(), t.format->streams[t.stream]->codecpar) < 0 ||
        avcodec_open2(t.decoder.get(), codec, nullptr) < 0) {
        error = "the sound track cannot be decoded";
        return false;
    }
    t.rate = t.decoder->sample_rate;
    t.channels = t.decoder->ch_layout.nb_channels >= 2 ? 2 : 1;
    // The line above turns a count of 0 into 1 channel, so the decoder's own count is tested here
    // rather than t.channels.
    if (t.rate <= 0 || t.decoder->ch_layout.nb_channels <= 0) {
        error = "the sound track has no rate or channels";
        return false;
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, t.channels);
    SwrContext* rawSwr = nullptr;
    // Input and output rates are equal, so only the sample format and the channel count change:
    // 5.1 planar sound at 48000 Hz becomes interleaved stereo floats at 48000 Hz.
    rc = swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_FLT, t.rate, &t.decoder->ch_layout,
                             t.decoder->sample_fmt, t.rate, 0, nullptr);
    t.swr.reset(rawSwr);
    if (rc < 0 || !t.swr || swr_init(t.swr.get()) < 0) {
        error = "the sound track cannot be converted";
        return false;
    }
    return true;
}

// Decodes the track's samples, interleaved, at most maxFrames of them.
std::vector<float> decodeSamples(TrackDecoder& t, size_t maxFrames) {
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    const int channels = t.channels;
    std::vector<float> samples;
    // Takes every frame the decoder has ready. False means that maxFrames is reached and reading
    // can stop; true means that the decoder wants another packet or has ended.
    auto drain = [&]() -> bool {
        while (avcodec_receive_frame(t.decoder.get(), frame.get()) >= 0) {
            // `room` is an upper bound, so the vector grows by that much and is cut back to what
            // swr_convert wrote. `dst` is computed after the resize because growing may move the
            // storage.
            const int room = swr_get_out_samples(t.swr.get(), frame->nb_samples);
            const size_t at = samples.size();
            samples.resize(at + static_cast<size_t>(room) * channels);
            uint8_t* dst = reinterpret_cast<uint8_t*>(samples.data() + at);
            const int got =
                swr_convert(t.swr.get(), &dst, room,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            samples.resize(at + static_cast<size_t>(got > 0 ? got : 0) * channels);
            av_frame_unref(frame.get());
            if (samples.size() / channels >= maxFrames)
                return false;
        }
        return true;
    };
    bool more = true;
    while (more && av_read_frame(t.format.get(), packet.get()) >= 0) {
        // Packets of other streams, such as pictures, are passed over, and one that the decoder
        // refuses is skipped without ending the track.
        if (packet->stream_index == t.stream &&
            avcodec_send_packet(t.decoder.get(), packet.get()) >= 0)
            more = drain();
        // Each packet read holds a reference to its data, whichever stream it belongs to, and must
        // drop it before the next read.
        av_packet_unref(packet.get());
    }
    if (more) {
        // A null packet tells the decoder that the input has ended, so it hands out the frames it
        // was still holding back. This is pointless once the limit is reached.
        avcodec_send_packet(t.decoder.get(), nullptr);
        drain();
    }
    // Whole frames are appended, so the limit can be overshot: with maxFrames 48000 and frames of
    // 1024, decoding stops at 47 * 1024 = 48128 and the last 128 are cut.
    if (samples.size() / channels > maxFrames)
        samples.resize(maxFrames * channels);
    return samples;
}

} // namespace

bool readSoundTrackWithFfmpeg(const std::string& path, double maxSeconds, SoundTrack& out,
                              std::string& error) {
    TrackDecoder track;
    if (!openTrack(path, track, error))
        return false;
    // The limit is counted in frames, not floats: 2.5 seconds at 44100 Hz is 110250 frames, or
    // 220500 floats in stereo.
    std::vector<float> samples = decodeSamples(track, static_cast<size_t>(maxSeconds * track.rate));
    if (samples.empty()) {
        error = "the sound track holds no samples";
        return false;
    }
    // `out` is written only once everything has succeeded, so a failed call leaves it as it was.
    out.sampleRate = track.rate;
    out.channels = track.channels;
    out.samples = std::move(samples);
    return true;
}

} // namespace bv::media
