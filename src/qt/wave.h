// The wave output device of host.h on a push-mode QAudioSink.
//
// Blocks queued by the core are handed to the sink in order as far as it has room, at
// every call into the device; a block is done once the sink has consumed all of it.
// WaveQueue is that bookkeeping, apart from the sink so that it can be driven by a
// stand-in.
#pragma once

#include <array>
#include <cstdint>

#include "host.h"

// Error codes in the manner of the waveOut interface.
inline constexpr int kWaveError = 1;
inline constexpr int kWaveBadDevice = 2;
inline constexpr int kWaveInvalidHandle = 5;
inline constexpr int kWaveBadFormat = 32;
inline constexpr int kWaveStillPlaying = 33;
inline constexpr int kWaveUnprepared = 34;

// What the queue needs of a sink.
struct WaveSinkPort {
    virtual ~WaveSinkPort() = default;
    virtual int64_t bytes_free() = 0;
    virtual int64_t write(const uint8_t* data, int64_t length) = 0;  // bytes taken, or < 0
    virtual int64_t consumed_bytes() = 0;                            // since the sink started
    virtual bool broken() = 0;  // the sink has failed and takes nothing any more
};

class WaveQueue {
  public:
    static constexpr int kCapacity = 64;

    // Appends a prepared header; false when the queue is full.
    bool push(WaveHeader* header);
    // Feeds the sink and marks the headers it has consumed done.
    void pump(WaveSinkPort& sink);
    // Every queued header back done, as after a reset. The sink plays on: what it holds
    // stays, and the stream goes on from the bytes it has been given.
    void flush();
    // For a sink that starts now: nothing queued, the stream at 0.
    void restart();
    bool empty() const { return count_ == 0; }
    int size() const { return count_; }

  private:
    void finish_front();

    std::array<WaveHeader*, kCapacity> ring_{};
    std::array<uint64_t, kCapacity> end_{};  // stream offset just past each header
    int head_ = 0;
    int count_ = 0;
    int unwritten_ = 0;        // queue index of the first header not fully written
    uint32_t written_in_ = 0;  // bytes of that header already written
    uint64_t stream_end_ = 0;  // stream offset past the last queued header
    uint64_t written_ = 0;     // bytes given to the sink
};

// Test control: the sink that the device opens instead of the host's audio output
// (none: the real one).
void wave_use_sink(WaveSinkPort* sink);
