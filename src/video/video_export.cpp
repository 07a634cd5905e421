// The encoders run on the machine's thread, a frame at a time, as capture hands the
// frames over; FFmpeg writes the container through the project's atomic writer.
#include "video_export.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "capture.h"
#include "file_io.h"
#include "screenshot.h"
#include "sound.h"
#include "video.h"

namespace {

// With the sample rate below this gives 44,100 / 50 = 882 samples to a picture. It is also the
// video time base, so one tick is one picture.
constexpr int kFramesPerSecond = 50;
constexpr int kSampleRate = 44'100;
// The 4:3 picture shown: each of the screen's pixels 2 wide and 3 high.
constexpr int kScaleX = 2;
constexpr int kScaleY = 3;
constexpr int kWidth = kScreenWidth * kScaleX;
constexpr int kHeight = kScreenHeight * kScaleY;
constexpr int kIoBuffer = 64 * 1024;
constexpr int kEncoderThreads = 4;

// One row for each container: `format` is FFmpeg's own name for the muxer, and `extension` must be
// lower case with its dot, because kind_of compares it with a lowered name.
struct Kind {
    const char* extension;
    const char* format;
    AVCodecID video;
    AVCodecID audio;
};
constexpr Kind kKinds[] = {
    {".mp4", "mp4", AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
    {".mkv", "matroska", AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
    {".webm", "webm", AV_CODEC_ID_VP9, AV_CODEC_ID_VORBIS},
};

// Returns a pointer into the constant table, so it stays valid; null means the extension is not in
// it.
const Kind* kind_of(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Kind& k : kKinds)
        if (ext == k.extension) return &k;
    return nullptr;
}

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// Uninit only marks the pool for freeing: its memory goes when the last picture taken from it is
// given back. That is why `pictures` may be destroyed before the video encoder, which can still
// hold some.
struct PoolFree {
    void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};

// All that one recording owns. The I/O context keeps this object's address for its callbacks, so
// the object must stay where it is; only the unique_ptr to it may be moved.
struct Recording {
    Saving file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> video;
    std::unique_ptr<AVCodecContext, CodecFree> audio;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    // The encoder holds on to the pictures it looks ahead at; each goes back to the
    // pool when it is done with it, so no picture's memory is got from the system again.
    std::unique_ptr<AVBufferPool, PoolFree> pictures;
    int picture_bytes = 0;
    std::unique_ptr<AVFrame, FrameFree> sound;
    std::unique_ptr<AVPacket, PacketFree> packet;
    std::vector<float> pending;  // samples waiting to fill an audio frame
    // The next picture's time stamp, and so also the number of pictures taken.
    int64_t frames = 0;
    // The next audio frame's time stamp, counted in samples.
    int64_t samples = 0;
    // Once set it stays set: take_frame then ignores further frames, and video_stop gives the file
    // up.
    bool broken = false;

    ~Recording() {
        if (format) avformat_free_context(format);
        if (io) {
            // The buffer is freed through the context because FFmpeg may have replaced the one
            // first handed over, and avio_context_free leaves it alone.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

std::unique_ptr<Recording> recording;

// FFmpeg's output: the new file beside the target.
int write_out(void* opaque, uint8_t* data, int size) {
    auto* r = static_cast<Recording*>(opaque);
    return save_write(r->file, data, static_cast<size_t>(size)) ? size : AVERROR(EIO);
}

// Lets a muxer go back and fill in sizes it learns late. AVSEEK_SIZE asks only for the file's
// length, so the position is put back afterwards; AVSEEK_FORCE is masked off because fseek does
// not know it.
int64_t seek_out(void* opaque, int64_t offset, int whence) {
    std::FILE* f = static_cast<Recording*>(opaque)->file.file.get();
    if (whence & AVSEEK_SIZE) {
        const long here = std::ftell(f);
        if (std::fseek(f, 0, SEEK_END) != 0) return AVERROR(EIO);
        const long size = std::ftell(f);
        std::fseek(f, here, SEEK_SET);
        return size;
    }
    if (std::fseek(f, static_cast<long>(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(EIO);
    return std::ftell(f);
}

std::unique_ptr<AVCodecContext, CodecFree> video_encoder(AVCodecID id, bool global_header) {
    const AVCodec* codec =
        id == AV_CODEC_ID_H264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(id);
    if (!codec) return nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> c(avcodec_alloc_context3(codec));
    if (!c) return nullptr;
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, kFramesPerSecond};
    c->framerate = {kFramesPerSecond, 1};
    c->gop_size = 5 * kFramesPerSecond;
    c->color_range = AVCOL_RANGE_MPEG;
    // Some containers want the codec's headers once in the file header, not in the stream. This
    // must be set before avcodec_open2.
    if (global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A few threads: with one for each core they wait on each other more than they code.
    c->thread_count = kEncoderThreads;
    AVDictionary* options = nullptr;
    if (id == AV_CODEC_ID_H264) {
        // Still text and sharp edges: fast to code, and kept sharp by a low CRF.
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "stillimage", 0);
        av_dict_set(&options, "crf", "18", 0);
    } else {
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "crf", "20", 0);
        // With no bit rate given, libvpx lets crf alone decide the quality.
        c->bit_rate = 0;
    }
    const int opened = avcodec_open2(c.get(), codec, &options);
    av_dict_free(&options);
    return opened < 0 ? nullptr : std::move(c);
}

std::unique_ptr<AVCodecContext, CodecFree> audio_encoder(AVCodecID id, bool global_header) {
    const AVCodec* codec = id == AV_CODEC_ID_VORBIS ? avcodec_find_encoder_by_name("libvorbis")
                                                    : avcodec_find_encoder(id);
    if (!codec) return nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> c(avcodec_alloc_context3(codec));
    if (!c) return nullptr;
    // Planar float with one channel: all samples lie in data[0], where add_sound puts them.
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = kSampleRate;
    c->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    c->bit_rate = 96'000;
    c->time_base = {1, kSampleRate};
    if (global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return avcodec_open2(c.get(), codec, nullptr) < 0 ? nullptr : std::move(c);
}

// Writes out every packet the encoder has ready. EAGAIN means it wants more input and EOF that it
// is flushed; both are a normal end.
bool drain(Recording& r, AVCodecContext* c, AVStream* stream) {
    for (;;) {
        const int got = avcodec_receive_packet(c, r.packet.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        // A video packet is one frame long; the MP4 muxer leaves out a last frame of no length.
        if (c == r.video.get() && r.packet->duration == 0) r.packet->duration = 1;
        // Encoder ticks become stream ticks: with a stream base of 1/1000, picture 3 at 1/50 moves
        // to 60. The stream's base is read here because writing the header may have changed it.
        av_packet_rescale_ts(r.packet.get(), c->time_base, stream->time_base);
        r.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(r.format, r.packet.get()) < 0) return false;
    }
}

// A null frame tells the encoder that no more will come, and drain then fetches what it held back.
// Draining after each frame leaves room for the next.
bool encode(Recording& r, AVCodecContext* c, AVStream* stream, AVFrame* frame) {
    return avcodec_send_frame(c, frame) >= 0 && drain(r, c, stream);
}

bool add_picture(Recording& r) {
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    AVFrame* f = frame.get();
    if (!f) return false;
    f->format = AV_PIX_FMT_YUV420P;
    f->width = kWidth;
    f->height = kHeight;
    f->color_range = AVCOL_RANGE_MPEG;
    f->buf[0] = av_buffer_pool_get(r.pictures.get());
    // Lays the three planes in one buffer. The alignment of 1 must match the one make_frames used
    // to work out the buffer's size.
    if (!f->buf[0] || av_image_fill_arrays(f->data, f->linesize, f->buf[0]->data,
                                           AV_PIX_FMT_YUV420P, kWidth, kHeight, 1) < 0)
        return false;
    picture_as_shown(f->data[0], f->linesize[0], kScaleX, kScaleY, 16,
                     235);  // video's black and white
    // The two colour planes are half as wide and half as high; 128 is their neutral value, so the
    // picture is grey scale only.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < kHeight / 2; ++y)
            std::fill_n(f->data[plane] + static_cast<ptrdiff_t>(y) * f->linesize[plane], kWidth / 2,
                        128);
    f->pts = r.frames++;
    return encode(r, r.video.get(), r.video_stream, f);
}

// Whole audio frames as they fill; at the end (`last`) the rest as a shorter one.
bool add_sound(Recording& r, const int16_t* samples, int count, bool last) {
    // Scales to the range from -1 up to just under 1: 16,384 becomes 0.5.
    for (int i = 0; i < count; ++i) r.pending.push_back(samples[i] / 32768.0f);
    const size_t size = static_cast<size_t>(r.audio->frame_size > 0 ? r.audio->frame_size : 1024);
    size_t used = 0;
    // Machine frames and audio frames differ in size. With 1024 to an audio frame, the first 882
    // samples only wait; the next call has 1764, sends 1024 and keeps 740.
    while (r.pending.size() - used >= size || (last && used < r.pending.size())) {
        const size_t n = std::min(size, r.pending.size() - used);
        AVFrame* f = r.sound.get();
        // The encoder may still hold the last buffer; this gives the frame a fresh one in that
        // case, so sound already sent is not overwritten.
        if (av_frame_make_writable(f) < 0) return false;
        f->nb_samples = static_cast<int>(n);
        std::copy_n(r.pending.data() + used, n, reinterpret_cast<float*>(f->data[0]));
        f->pts = r.samples;
        r.samples += static_cast<int64_t>(n);
        used += n;
        if (!encode(r, r.audio.get(), r.audio_stream, f)) return false;
    }
    r.pending.erase(r.pending.begin(), r.pending.begin() + static_cast<ptrdiff_t>(used));
    return true;
}

// Relies on `recording` being set: video_start sets it before installing this callback, and
// video_stop removes the callback before clearing it.
void take_frame(void*, const CapturedFrame& frame) {
    Recording& r = *recording;
    if (r.broken) return;
    if (!add_picture(r) || !add_sound(r, frame.samples, frame.count, false)) r.broken = true;
}

// Needs the opened audio encoder, because its frame_size sets how many samples the reused sound
// frame can hold.
bool make_frames(Recording& r) {
    r.packet.reset(av_packet_alloc());
    r.sound.reset(av_frame_alloc());
    r.picture_bytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, kWidth, kHeight, 1);
    if (r.picture_bytes <= 0) return false;
    r.pictures.reset(av_buffer_pool_init(static_cast<size_t>(r.picture_bytes), nullptr));
    if (!r.packet || !r.sound || !r.pictures) return false;
    r.sound->format = AV_SAMPLE_FMT_FLTP;
    r.sound->sample_rate = kSampleRate;
    r.sound->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    r.sound->nb_samples = r.audio->frame_size > 0 ? r.audio->frame_size : 1024;
    return av_frame_get_buffer(r.sound.get(), 0) >= 0;
}

// On failure, what was made so far stays in `r`: its destructor frees the FFmpeg parts, and
// video_start abandons the file.
VideoError open_recording(Recording& r, const Kind& kind, const std::string& path) {
    if (!save_begin(r.file, path)) return VideoError::Write;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer) return VideoError::Encoder;
    r.io = avio_alloc_context(buffer, kIoBuffer, 1, &r, nullptr, write_out, seek_out);
    if (!r.io) {
        // Until the context exists nothing else owns the buffer.
        av_free(buffer);
        return VideoError::Encoder;
    }
    if (avformat_alloc_output_context2(&r.format, nullptr, kind.format, nullptr) < 0)
        return VideoError::Encoder;
    r.format->pb = r.io;
    r.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Known only once the container is chosen, so the encoders come after it.
    const bool global_header = r.format->oformat->flags & AVFMT_GLOBALHEADER;
    r.video = video_encoder(kind.video, global_header);
    r.audio = audio_encoder(kind.audio, global_header);
    if (!r.video || !r.audio) return VideoError::Encoder;
    r.video_stream = avformat_new_stream(r.format, nullptr);
    r.audio_stream = avformat_new_stream(r.format, nullptr);
    if (!r.video_stream || !r.audio_stream) return VideoError::Encoder;
    if (avcodec_parameters_from_context(r.video_stream->codecpar, r.video.get()) < 0 ||
        avcodec_parameters_from_context(r.audio_stream->codecpar, r.audio.get()) < 0)
        return VideoError::Encoder;
    r.video_stream->time_base = r.video->time_base;
    r.audio_stream->time_base = r.audio->time_base;
    if (!make_frames(r)) return VideoError::Encoder;
    // The header goes out through write_out, so a recorded file failure tells a write error from
    // an encoder one.
    if (avformat_write_header(r.format, nullptr) < 0)
        return r.file.failure.error != SaveError::None ? VideoError::Write : VideoError::Encoder;
    return VideoError::None;
}

}  // namespace

VideoError video_start(const std::string& path) {
    // Done before the name is checked, so even a name of the wrong kind ends the running
    // recording.
    if (recording) video_stop();
    const Kind* kind = kind_of(path);
    if (!kind) return VideoError::Kind;
    av_log_set_level(AV_LOG_ERROR);
    auto r = std::make_unique<Recording>();
    const VideoError error = open_recording(*r, *kind, path);
    if (error != VideoError::None) {
        if (r->file.file) {
            if (error == VideoError::Write) save_report(r->file.failure);
            save_abandon(r->file);
        }
        return error;
    }
    recording = std::move(r);
    capture_set_video(take_frame, nullptr);
    return VideoError::None;
}

bool video_stop() {
    if (!recording) return true;
    capture_set_video(nullptr, nullptr);
    Recording& r = *recording;
    // The order matters: the leftover sound first, then both encoders flushed, then the trailer,
    // which must follow the last packet. The first failure skips the rest.
    bool ok = !r.broken && add_sound(r, nullptr, 0, true) &&
              encode(r, r.video.get(), r.video_stream, nullptr) &&
              encode(r, r.audio.get(), r.audio_stream, nullptr) && av_write_trailer(r.format) >= 0;
    // Bytes still in the I/O buffer are written now, and only then does the error field tell
    // whether all writes worked. It must come before the commit.
    avio_flush(r.io);
    ok = ok && r.io->error == 0;
    if (ok) {
        ok = save_commit(r.file);
    } else {
        // A failure the writer has already noted is kept, since it says more than this general
        // one.
        if (r.file.failure.error == SaveError::None)
            r.file.failure = {SaveError::Failed, r.file.target, "the encoder failed"};
        save_report(r.file.failure);
        save_abandon(r.file);
    }
    recording.reset();
    return ok;
}

bool video_running() {
    return recording != nullptr;
}

long video_frames() {
    return recording ? static_cast<long>(recording->frames) : 0;
}

std::string video_error_text(VideoError error, const std::string& path) {
    switch (error) {
        case VideoError::None: return {};
        case VideoError::Kind:
            return "cannot record " + path + ": a video name ends in .mp4, .mkv or .webm";
        case VideoError::Encoder:
            return "cannot record " + path + ": the video encoders could not be set up";
        case VideoError::Write: return "cannot record " + path + ": the file cannot be written";
    }
    return {};
}
