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

namespace bv::media {
namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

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

} // namespace

bool readSoundTrackWithFfmpeg(const std::string& path, double maxSeconds, SoundTrack& out,
                              std::string& error) {
    AVFormatContext* rawFormat = nullptr;
    int rc = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        error = avError(rc);
        return false;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if ((rc = avformat_find_stream_info(format.get(), nullptr)) < 0) {
        error = avError(rc);
        return false;
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) {
        error = "no sound track";
        return false;
    }
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder ||
        avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
        (rc = avcodec_open2(decoder.get(), codec, nullptr)) < 0) {
        error = "the sound track cannot be decoded";
        return false;
    }
    const int rate = decoder->sample_rate;
    const int channels = decoder->ch_layout.nb_channels >= 2 ? 2 : 1;
    if (rate <= 0 || decoder->ch_layout.nb_channels <= 0) {
        error = "the sound track has no rate or channels";
        return false;
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    SwrContext* rawSwr = nullptr;
    rc = swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_FLT, rate, &decoder->ch_layout,
                             decoder->sample_fmt, rate, 0, nullptr);
    std::unique_ptr<SwrContext, SwrCloser> swr(rawSwr);
    if (rc < 0 || !swr || swr_init(swr.get()) < 0) {
        error = "the sound track cannot be converted";
        return false;
    }
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    const size_t maxFrames = static_cast<size_t>(maxSeconds * rate);
    std::vector<float> samples;
    auto drain = [&]() -> bool {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            const int room = swr_get_out_samples(swr.get(), frame->nb_samples);
            const size_t at = samples.size();
            samples.resize(at + static_cast<size_t>(room) * channels);
            uint8_t* dst = reinterpret_cast<uint8_t*>(samples.data() + at);
            const int got =
                swr_convert(swr.get(), &dst, room,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            samples.resize(at + static_cast<size_t>(got > 0 ? got : 0) * channels);
            av_frame_unref(frame.get());
            if (samples.size() / channels >= maxFrames)
                return false;
        }
        return true;
    };
    bool more = true;
    while (more && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            more = drain();
        av_packet_unref(packet.get());
    }
    if (more) {
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
    }
    if (samples.size() / channels > maxFrames)
        samples.resize(maxFrames * channels);
    if (samples.empty()) {
        error = "the sound track holds no samples";
        return false;
    }
    out.sampleRate = rate;
    out.channels = channels;
    out.samples = std::move(samples);
    return true;
}

} // namespace bv::media
