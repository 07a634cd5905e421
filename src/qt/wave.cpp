/*
 * Plays the core's sample blocks as 44.1 kHz 16-bit mono sound, through a QAudioSink or the sink
 * given to wave_use_sink(). A header is prepared, then written, which puts its pointer in the
 * queue; pump() passes its bytes to the sink and hands it back with WAVE_DONE when the sink's
 * consumed count reaches the header's end offset. No thread or callback drives this: a block moves
 * on only when one of the functions below is called. They share the one dev, whose sink pointer
 * tells whether the device is open.
 */
#include "wave.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <memory>

namespace {

constexpr int kSampleRate = 44'100;
constexpr int64_t kBytesPerSecond = kSampleRate * 2;
// Room in the sink for 100 ms: the core refills it once per 20 ms frame.
constexpr int kSinkBufferBytes = 17'640;

class QtSink final : public WaveSinkPort {
  public:
    explicit QtSink(const QAudioDevice& device, const QAudioFormat& format)
        : sink_(device, format) {
        sink_.setBufferSize(kSinkBufferBytes);
    }
    bool start() {
        io_ = sink_.start();
        return io_ != nullptr && sink_.error() == QAudio::NoError;
    }
    void stop() {
        sink_.stop();
        io_ = nullptr;
    }
    void suspend() { sink_.suspend(); }
    void resume() { sink_.resume(); }

    int64_t bytes_free() override { return io_ ? sink_.bytesFree() : 0; }
    int64_t write(const uint8_t* data, int64_t length) override {
        return io_ ? io_->write(reinterpret_cast<const char*>(data), length) : -1;
    }
    int64_t consumed_bytes() override {
        // Rounded down to an even count, so that half a sample is not reported: 20,020
        // microseconds come to 1,765 bytes and give 1,764.
        return (sink_.processedUSecs() * kBytesPerSecond / 1'000'000) & ~int64_t{1};
    }
    // An underrun only means that the sink ran out of data; it plays on when more is written, so
    // it is no failure.
    bool broken() override {
        return io_ == nullptr ||
               (sink_.error() != QAudio::NoError && sink_.error() != QAudio::UnderrunError);
    }

  private:
    QAudioSink sink_;
    QIODevice* io_ = nullptr;
};

struct Device {
    std::unique_ptr<QtSink> own;
    WaveSinkPort* sink = nullptr;  // the open sink, or none
    WaveQueue queue;
};
Device dev;
WaveSinkPort* test_sink = nullptr;

QAudioFormat wave_format() {
    QAudioFormat f;
    f.setSampleRate(kSampleRate);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

void pump() {
    if (dev.sink) dev.queue.pump(*dev.sink);
}

}  // namespace

bool WaveQueue::push(WaveHeader* header) {
    if (count_ == kCapacity) return false;
    const int at = (head_ + count_) % kCapacity;
    stream_end_ += header->length;
    ring_[at] = header;
    end_[at] = stream_end_;
    ++count_;
    return true;
}

void WaveQueue::finish_front() {
    WaveHeader* h = ring_[head_];
    h->flags = (h->flags & ~WAVE_INQUEUE) | WAVE_DONE;
    head_ = (head_ + 1) % kCapacity;
    --count_;
    // unwritten_ counts from head_, so it moves down with it. For a front block not yet fully
    // written it falls below 0, and the callers that drop such blocks set it to 0 afterwards.
    --unwritten_;
}

void WaveQueue::pump(WaveSinkPort& sink) {
    // A failed sink takes nothing any more; what it held is gone, so the blocks count
    // as played and the core's ring keeps turning.
    if (sink.broken()) {
        while (count_ > 0) finish_front();
        unwritten_ = 0;
        written_in_ = 0;
        return;
    }
    while (unwritten_ < count_) {
        const int at = (head_ + unwritten_) % kCapacity;
        const WaveHeader* h = ring_[at];
        const int64_t room = sink.bytes_free();
        const int64_t left = h->length - written_in_;
        const int64_t n = room < left ? room : left;
        if (n <= 0) break;
        const int64_t taken = sink.write(h->data + written_in_, n);
        if (taken <= 0) break;
        written_in_ += static_cast<uint32_t>(taken);
        written_ += static_cast<uint64_t>(taken);
        // The sink took only a part; the next pump goes on from there. Of 1,000 bytes with room
        // for 600, 400 are left for later.
        if (written_in_ < h->length) break;
        written_in_ = 0;
        ++unwritten_;
    }
    // Two blocks of 1,000 bytes end at 1,000 and 2,000, so 1,500 consumed bytes finish only the
    // first.
    const uint64_t consumed = static_cast<uint64_t>(sink.consumed_bytes());
    while (count_ > 0 && unwritten_ > 0 && end_[head_] <= consumed) finish_front();
}

void WaveQueue::flush() {
    while (count_ > 0) finish_front();
    head_ = 0;
    unwritten_ = 0;
    written_in_ = 0;
    // Bytes dropped unwritten do not enter the stream: with 3,000 given and 5,000 queued, the next
    // block of 1,000 ends at 4,000, not 6,000.
    stream_end_ = written_;
}

void WaveQueue::restart() {
    flush();
    stream_end_ = written_ = 0;
}

void wave_use_sink(WaveSinkPort* sink) {
    test_sink = sink;
}

int host_wave_open() {
    if (dev.sink) return kWaveError;  // one open device at a time
    dev.queue.restart();
    if (test_sink) {
        dev.sink = test_sink;
        return 0;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return kWaveBadDevice;
    const QAudioFormat format = wave_format();
    if (!device.isFormatSupported(format)) return kWaveBadFormat;
    auto sink = std::make_unique<QtSink>(device, format);
    if (!sink->start()) return kWaveError;
    dev.own = std::move(sink);
    dev.sink = dev.own.get();
    return 0;
}

int host_wave_close() {
    if (!dev.sink) return kWaveInvalidHandle;
    // Takes in what has been consumed since the last call; blocks still queued then refuse the
    // close, so host_wave_reset() comes first to cut the sound short.
    pump();
    if (!dev.queue.empty()) return kWaveStillPlaying;
    if (dev.own) dev.own->stop();
    dev.own.reset();
    dev.sink = nullptr;
    return 0;
}

// The sink is not restarted: each time a sink is stopped and started again its stream
// is taken up later than the time before (Qt 6.4 on PulseAudio: seconds after a few
// times), and on an idle sound server a new stream waits up to two seconds before it
// is first played. Only the sink's short buffer plays out.
int host_wave_reset() {
    if (!dev.sink) return kWaveInvalidHandle;
    dev.queue.flush();
    return 0;
}

int host_wave_pause() {
    if (!dev.sink) return kWaveInvalidHandle;
    if (dev.own) dev.own->suspend();
    return 0;
}

int host_wave_restart() {
    if (!dev.sink) return kWaveInvalidHandle;
    if (dev.own) dev.own->resume();
    pump();
    return 0;
}

int host_wave_get_position(uint32_t* played_bytes) {
    if (!dev.sink) return kWaveInvalidHandle;
    pump();
    *played_bytes = static_cast<uint32_t>(dev.sink->consumed_bytes());
    return 0;
}

int host_wave_prepare(WaveHeader* header) {
    if (!dev.sink) return kWaveInvalidHandle;
    pump();
    header->flags |= WAVE_PREPARED;
    return 0;
}

int host_wave_unprepare(WaveHeader* header) {
    if (!dev.sink) return kWaveInvalidHandle;
    pump();
    if (header->flags & WAVE_INQUEUE) return kWaveStillPlaying;
    header->flags &= ~WAVE_PREPARED;
    return 0;
}

int host_wave_write(WaveHeader* header) {
    if (!dev.sink) return kWaveInvalidHandle;
    if (!(header->flags & WAVE_PREPARED)) return kWaveUnprepared;
    if (header->flags & WAVE_INQUEUE) return kWaveStillPlaying;
    // Set before pump(), which may already finish the block. The ring keeps the pointer, so the
    // header and its data must stay in place until WAVE_INQUEUE is gone.
    header->flags = (header->flags & ~WAVE_DONE) | WAVE_INQUEUE;
    if (!dev.queue.push(header)) {
        header->flags &= ~WAVE_INQUEUE;
        return kWaveError;
    }
    pump();
    return 0;
}
