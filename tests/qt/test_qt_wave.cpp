// The wave device on a stand-in sink: blocks go to the sink in order, a block is done
// once the sink has consumed all of it, and the sound ring turns on that.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "frame.h"
#include "sound.h"
#include "wave.h"

namespace {

struct FakeSink final : WaveSinkPort {
    int64_t room = 0;
    int64_t consumed = 0;
    bool failed = false;
    std::vector<uint8_t> got;

    int64_t bytes_free() override { return room; }
    int64_t write(const uint8_t* data, int64_t length) override {
        got.insert(got.end(), data, data + length);
        room -= length;
        return length;
    }
    int64_t consumed_bytes() override { return consumed; }
    bool broken() override { return failed; }
};

struct Block {
    std::vector<uint8_t> bytes;
    WaveHeader header;
    explicit Block(uint8_t fill, uint32_t n = 1764) : bytes(n, fill) {
        header.data = bytes.data();
        header.length = n;
        header.flags = WAVE_PREPARED | WAVE_INQUEUE;
    }
    bool done() const { return header.flags & WAVE_DONE; }
};

}  // namespace

TEST(WaveQueue, BlocksGoInOrderAndAreDoneWhenConsumed) {
    FakeSink sink;
    WaveQueue q;
    Block a(1), b(2);
    q.push(&a.header);
    q.push(&b.header);
    sink.room = 2000;  // all of a, part of b
    q.pump(sink);
    EXPECT_EQ(sink.got.size(), 2000u);
    sink.consumed = 1763;
    q.pump(sink);
    EXPECT_FALSE(a.done());
    sink.consumed = 1764;
    q.pump(sink);
    EXPECT_TRUE(a.done());
    EXPECT_FALSE(a.header.flags & WAVE_INQUEUE);
    EXPECT_FALSE(b.done());
    // Consumed past what b has been given can't finish it before it is all written.
    sink.consumed = 2000;
    q.pump(sink);
    EXPECT_FALSE(b.done());
    sink.room = 4000;
    sink.consumed = 3528;
    q.pump(sink);
    EXPECT_TRUE(b.done());
    ASSERT_EQ(sink.got.size(), 3528u);
    EXPECT_EQ(sink.got[1763], 1);
    EXPECT_EQ(sink.got[1764], 2);
    EXPECT_TRUE(q.empty());
}

TEST(WaveQueue, AFailedSinkLetsEveryBlockGo) {
    FakeSink sink;
    WaveQueue q;
    Block a(1), b(2);
    q.push(&a.header);
    q.push(&b.header);
    sink.failed = true;
    q.pump(sink);
    EXPECT_TRUE(a.done());
    EXPECT_TRUE(b.done());
    EXPECT_TRUE(q.empty());
}

// A reset hands the queued blocks back but leaves the sink playing: blocks queued
// after it are done once the sink has consumed what it held and then them, not
// before (a stream counted from zero again would finish them early).
TEST(WaveQueue, AfterAFlushTheStreamGoesOnFromWhatTheSinkWasGiven) {
    FakeSink sink;
    WaveQueue q;
    Block a(1), b(2);
    q.push(&a.header);
    sink.room = 1000;  // a in part
    q.pump(sink);
    q.flush();
    EXPECT_TRUE(a.done());
    EXPECT_TRUE(q.empty());
    q.push(&b.header);
    sink.room = 4000;
    q.pump(sink);
    ASSERT_EQ(sink.got.size(), 1000u + 1764u);
    EXPECT_EQ(sink.got[1000], 2);
    sink.consumed = 1000 + 1763;
    q.pump(sink);
    EXPECT_FALSE(b.done());
    sink.consumed = 1000 + 1764;
    q.pump(sink);
    EXPECT_TRUE(b.done());
    // A sink opened anew counts from zero.
    Block c(3);
    q.restart();
    q.push(&c.header);
    sink.consumed = 0;
    q.pump(sink);
    sink.consumed = 1764;
    q.pump(sink);
    EXPECT_TRUE(c.done());
}

class WaveDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sound_power_on();
        wave_use_sink(&sink);
    }
    void TearDown() override {
        sink.room = 1 << 30;
        sink.consumed = 1 << 30;
        sound_power_on();
        host_wave_close();
        wave_use_sink(nullptr);
    }
    FakeSink sink;
};

TEST_F(WaveDeviceTest, CallsBehaveLikeTheWaveOutDevice) {
    ASSERT_EQ(host_wave_open(), 0);
    Block a(1);
    a.header.flags = 0;
    EXPECT_EQ(host_wave_write(&a.header), kWaveUnprepared);
    ASSERT_EQ(host_wave_prepare(&a.header), 0);
    ASSERT_EQ(host_wave_write(&a.header), 0);
    EXPECT_TRUE(a.header.flags & WAVE_INQUEUE);
    EXPECT_EQ(host_wave_unprepare(&a.header), kWaveStillPlaying);
    EXPECT_EQ(host_wave_close(), kWaveStillPlaying);
    // A reset hands every queued block back done.
    ASSERT_EQ(host_wave_reset(), 0);
    EXPECT_TRUE(a.done());
    EXPECT_EQ(host_wave_unprepare(&a.header), 0);
    EXPECT_EQ(host_wave_close(), 0);
    EXPECT_EQ(host_wave_write(&a.header), kWaveInvalidHandle);
}

TEST_F(WaveDeviceTest, TheSoundRingWaitsForTheSinkToConsume) {
    const auto log = std::filesystem::temp_directory_path() /
                     ("zilvart_wave_log_" + std::to_string(::getpid()) + ".txt");
    ASSERT_NE(std::freopen(log.c_str(), "w+", stderr), nullptr);
    sound_set_freq(3'000'000);
    sound_init();
    sink.room = 1 << 30;  // takes everything, plays nothing
    uint32_t t = 0;
    for (int frame = 0; frame < 51; ++frame) sound_render(t += 60'000);
    EXPECT_EQ(sink.got.size(), 50u * 1764);
    sink.consumed = 50 * 1764;  // now it has played them all
    for (int frame = 0; frame < 3; ++frame) sound_render(t += 60'000);
    std::fflush(stderr);
    std::ifstream f(log);
    const std::string text{std::istreambuf_iterator<char>(f), {}};
    EXPECT_EQ(text, "wave header 0 is in use!\n");
    EXPECT_EQ(sink.got.size(), 53u * 1764);
}
