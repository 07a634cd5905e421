// The device page and the ports: output level edges, cassette input, vertical blank,
// keyboard rows, map and character set selection.

#include <utility>
#include <vector>

#include "devices.h"
#include "firmware.h"
#include "key_codes.h"
#include "machine.h"
#include "machine_fixture.h"
#include "sound.h"
#include "tape.h"
#include "temp_dir.h"
#include "video.h"

namespace {

constexpr int32_t kFrameStart = 1'000'000;
constexpr int32_t kFrameCycles = 60'000;  // 20 ms at 3 MHz
// 20 ms at 44.1 kHz, so one sample spans about 68 T-states.
constexpr int kFrameSamples = 882;

struct Read {
    int32_t at;  // T-states after the frame start
    uint16_t address;
};
struct Change {
    int sample;
    int16_t value;
};

class DevicesTest : public MachineTest {
  protected:
    // Runs the reads in one sound frame and returns where the frame's samples change.
    static std::vector<Change> sound_changes(std::initializer_list<Read> reads) {
        // The clock is set before sound_render so that sound up to this point is flushed.
        // Recording starts only afterwards, which keeps earlier output out of the block examined
        // below.
        machine.z80_state.t_states = kFrameStart;
        sound_render(kFrameStart);  // the frame starts here
        headless_wave_record(true);
        headless_wave_clear_blocks();
        for (const Read& r : reads) {
            machine.z80_state.t_states = kFrameStart + r.at;
            // The value is dropped: the read itself moves the level, and the time set just before
            // it places the edge.
            mem_read(r.address);
        }
        sound_render(kFrameStart + kFrameCycles);
        std::vector<Change> changes;
        // Without exactly one block there is no frame to examine, and the empty list fails the
        // edge count in expect_changes.
        if (headless_wave_blocks().size() != 1) return changes;
        const auto& samples = headless_wave_blocks().front();
        // Starting from silence, a frame whose first sample is not zero reports a change at sample
        // 0.
        int16_t level = 0;
        for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
            if (samples[i] != level) changes.push_back({i, samples[i]});
            level = samples[i];
        }
        return changes;
    }
    // Scales T-states to a sample index, rounding down: 6000 * 882 / 60,000 is 88.2, giving 88.
    // The product is taken in 64 bits so that large times do not overflow.
    static int sample_at(int32_t t) {
        return static_cast<int>(int64_t{t} * kFrameSamples / kFrameCycles);
    }

    // Times in edges are T-states after the frame start, in ascending order. The count is asserted
    // first because the loop advances through got without checking for its end.
    static void expect_changes(const std::vector<Change>& got,
                               std::initializer_list<std::pair<int32_t, bool>> edges) {
        ASSERT_EQ(got.size(), edges.size());
        auto change = got.begin();
        for (const auto& [t, high] : edges) {
            SCOPED_TRACE(t);
            // One sample of slack covers rounding of the edge's position. Only zero against
            // nonzero is compared below, so the amplitude may change freely.
            EXPECT_NEAR(change->sample, sample_at(t), 1);
            EXPECT_EQ(change->value != 0, high);
            ++change;
        }
    }
};

// Six reads make three edges: 0xE8FF repeats the high level and 0xE000 the low one. The last read
// has bit 7 set, so sound_bit ends at 0x80.
TEST_F(DevicesTest, AddressBit7OfEveryPageReadIsTheOutputLevel) {
    const auto changes = sound_changes({{6000, 0xE880},
                                        {9000, 0xE880},  // same level: no edge
                                        {12000, 0xE8FF},
                                        {30000, 0xE800},
                                        {45000, 0xE000},
                                        {50000, 0xEF80}});
    expect_changes(changes, {{6000, true}, {30000, false}, {50000, true}});
    EXPECT_EQ(machine.sound_bit, 0x80);
}

TEST_F(DevicesTest, OutputEdgesHappenInTheRamMapToo) {
    machine.ram_page = kRamMap;
    // A value other than 0xFF shows that the final read comes from RAM even though the same
    // address drives the level.
    machine.memory[0xE880] = 0x42;
    const auto changes = sound_changes({{6000, 0xE880}, {30000, 0xE800}});
    expect_changes(changes, {{6000, true}, {30000, false}});
    EXPECT_EQ(mem_read(0xE880), 0x42);
}

// All three addresses have bit 7 set but lie outside 0xE000-0xEFFF, so a check of bit 7 alone
// would produce an edge here.
TEST_F(DevicesTest, OnlyReadsOfTheDevicePageMoveTheLevel) {
    machine.memory[0x5080] = 1;
    const auto changes = sound_changes({{6000, 0x5080}, {9000, 0xF880}, {12000, 0xD080}});
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(machine.sound_bit, 0x00);
}

// The recording gets each edge with the same time stamp as sound, and only while the
// transport runs.
TEST_F(DevicesTest, EdgesReachTapeRecordingOnlyWhileTheTransportRuns) {
    const TempDir files;
    for (int transport : {0, 1}) {
        SCOPED_TRACE(transport);
        const std::string path = files.path("rec" + std::to_string(transport) + ".wav");
        tape_create_wav(path, 44'100);
        // Play is a toggle: this press starts the transport and the one after the reads stops it.
        // The file is closed before it is read back.
        if (transport) tape_press_play();
        // The first edge starts a stretch; the ones after it end stretches of 6000,
        // 3000 and 1500 T-states: 88, 44 and 22 samples at 44.1 kHz.
        const auto changes =
            sound_changes({{3000, 0xE880}, {9000, 0xE800}, {12000, 0xE883}, {13500, 0xE800}});
        expect_changes(changes, {{3000, true}, {9000, false}, {12000, true}, {13500, false}});
        if (transport) tape_press_play();
        tape_close_wav();

        const std::vector<uint8_t> bytes = TempDir::read_file(path);
        ASSERT_GE(bytes.size(), 44u);
        std::vector<int> runs;  // lengths of runs of equal samples after the header
        // Counts bytes as samples, starting after the 44-byte WAV header. The test for i == 44
        // keeps the first sample from being compared with a header byte.
        for (size_t i = 44; i < bytes.size(); ++i) {
            if (i == 44 || bytes[i] != bytes[i - 1])
                runs.push_back(1);
            else
                ++runs.back();
        }
        if (!transport) {
            EXPECT_TRUE(runs.empty());
        } else {
            // Just the last three runs have lengths fixed by the edges; whatever was recorded
            // before the first edge may add runs in front.
            ASSERT_GE(runs.size(), 3u);
            EXPECT_EQ(std::vector<int>(runs.end() - 3, runs.end()), (std::vector<int>{88, 44, 22}));
        }
    }
}

// The input arrives in bit 0 and the other bits read as 1, hence 0xFF or 0xFE. The register's
// address has bit 7 set, so reading it also raises the output level.
TEST_F(DevicesTest, CassetteInputReadsInBothMapsAndRaisesTheLevel) {
    struct Case {
        int map;
        uint8_t input;
        uint8_t expected;
    };
    for (const Case& c : {Case{kIoMap, 1, 0xFF}, Case{kIoMap, 0, 0xFE}, Case{kRamMap, 1, 0xFF},
                          Case{kRamMap, 0, 0xFE}}) {
        SCOPED_TRACE(c.map);
        machine.ram_page = c.map;
        machine.memory[0xE883] = 0x00;  // RAM under the register must not show
        // Cleared for each case so that 0x80 afterwards can come only from this read.
        machine.sound_bit = 0;
        machine.tape_read_in = c.input;
        EXPECT_EQ(mem_read(0xE883), c.expected);
        EXPECT_EQ(machine.sound_bit, 0x80);
    }
}

// A pressed key pulls its bit to 0 and bit 0 follows vblank. With Shift on bit 2 and vblank 0,
// 0x0F becomes 0x0A; the plain row at 0xE002 then reads 0xFB.
TEST_F(DevicesTest, VerticalBlankSharesItsRowWithTheShiftKeys) {
    struct Case {
        int vblank;
        unsigned key;  // 0: none
        uint8_t expected;
    };
    // Bits 4-7 read 0 here, unlike every other row.
    constexpr Case kCases[] = {
        {1, 0, 0x0F},         {0, 0, 0x0E},           {1, vk::OemPlus, 0x0D},
        {0, vk::Shift, 0x0A}, {1, vk::Control, 0x07},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        if (c.key) headless_key_press(c.key);
        machine.vblank = c.vblank;
        EXPECT_EQ(mem_read(0xE802), c.expected);
        // The same row through 0xE002 is a plain key row without the blanking bit.
        EXPECT_EQ(mem_read(0xE002), 0xF0 | (c.expected & 0x0E) | 1);
        // Released before the next case, or its bit would stay 0 in the following rows.
        if (c.key) headless_key_release(c.key);
    }
}

// The low four address bits choose the row, both from 0xE000 and from 0xE800, and a pressed key
// reads as 0. Row 5 with '4' down gives 0xFE at 0xE005 and 0xE805; addresses outside the two
// groups of sixteen read 0xFF.
TEST_F(DevicesTest, KeyboardRowsAndUnmappedAddressesOfTheIoMap) {
    headless_key_press('4');         // row 5 bit 0
    headless_key_press('W');         // row 15 bit 0
    headless_key_press(vk::Down);    // row 0 bit 0
    headless_key_press(vk::Return);  // row 1 bit 1
    struct Case {
        uint16_t address;
        uint8_t expected;
    };
    constexpr Case kCases[] = {
        {0xE005, 0xFE}, {0xE805, 0xFE}, {0xE00F, 0xFE}, {0xE80F, 0xFE}, {0xE800, 0xFE},
        {0xE001, 0xFD}, {0xE809, 0xFF}, {0xE810, 0xFF}, {0xE010, 0xFF}, {0xE900, 0xFF},
        {0xE880, 0xFF}, {0xE815, 0xFF}, {0xEFFF, 0xFF}, {0xE400, 0xFF},
    };
    // Both setups must answer alike, as the I/O map does not depend on the machine's size here.
    for (int setup : {0, 2}) {
        memory_set_active_setup(setup);
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message()
                         << "setup " << setup << " address " << std::hex << c.address);
            EXPECT_EQ(mem_read(c.address), c.expected);
        }
    }
}

TEST_F(DevicesTest, TheRamMapReadsRamBehindTheKeyboard) {
    // With the key held, the keyboard would answer 0xFE at 0xE805, so reading 0x12 proves that RAM
    // is seen.
    headless_key_press('4');
    machine.ram_page = kRamMap;
    machine.memory[0xE805] = 0x12;
    machine.memory[0xE802] = 0x34;
    machine.memory[0xE900] = 0x56;
    EXPECT_EQ(mem_read(0xE805), 0x12);
    EXPECT_EQ(mem_read(0xE802), 0x34);
    EXPECT_EQ(mem_read(0xE900), 0x56);
}

TEST_F(DevicesTest, WritesToThePageStoreRamAndTouchNoDevice) {
    mem_write(0xE800, 0x12);
    EXPECT_EQ(machine.memory[0xE800], 0x12);
    EXPECT_EQ(mem_read(0xE800), 0xFF);  // still the keyboard in the I/O map
    // Port bit 7 clear selects the RAM map, which uncovers the byte written earlier. This needs an
    // active setup that switches maps; setup 0 ignores the port.
    z80_out(0x00, 0);
    EXPECT_EQ(mem_read(0xE800), 0x12);
}

// The port number decides, not the data, and IN switches as OUT does while returning 0xFF. Bit 7
// clear gives the RAM map and set gives the I/O map; setup 0 keeps its map in either direction.
TEST_F(DevicesTest, PortBit7SelectsTheMapOnTheBigMachineOnly) {
    struct Case {
        int setup;
        bool out;
        uint8_t port;
        int from, to;
    };
    constexpr Case kCases[] = {
        {2, true, 0x00, kIoMap, kRamMap},  {2, false, 0xFF, kRamMap, kIoMap},
        {2, false, 0x7F, kIoMap, kRamMap}, {2, true, 0x80, kRamMap, kIoMap},
        {2, true, 0x81, kRamMap, kIoMap},  {2, true, 0x01, kRamMap, kRamMap},
        {0, true, 0x00, kIoMap, kIoMap},   {0, false, 0x00, kIoMap, kIoMap},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "setup " << c.setup << (c.out ? " OUT " : " IN ") << int{c.port});
        memory_set_active_setup(c.setup);
        // Assigned after the setup is chosen, so the case starts from this map whatever that call
        // leaves behind.
        machine.ram_page = c.from;
        if (c.out)
            z80_out(c.port, 0x00);
        else
            EXPECT_EQ(z80_in(c.port), 0xFF);
        EXPECT_EQ(machine.ram_page, c.to);
    }
}

// Other bits of the value are ignored: 3 selects the loadable set and 2 does not. Ports 0x80 and
// 0x01 each miss one bit of 0x81 and must change nothing.
TEST_F(DevicesTest, Port81SelectsTheCharacterSetByBit0) {
    struct Case {
        uint8_t port, value;
        bool loadable;
    };
    constexpr Case kCases[] = {
        {0x81, 0x01, true},  {0x81, 0x00, false}, {0x81, 0x03, true},
        {0x81, 0x02, false}, {0x80, 0x01, false}, {0x01, 0x01, false},
    };
    for (int setup : {0, 2}) {
        memory_set_active_setup(setup);
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << "setup " << setup << " port " << int{c.port}
                                            << " value " << int{c.value});
            // Back to the built-in set before each case, so a loadable set chosen earlier cannot
            // pass for the result of an ignored port.
            video_flip_charset(0);
            z80_out(c.port, c.value);
            // Compares addresses, not contents, so two sets with equal bytes would still be told
            // apart.
            EXPECT_EQ(video_charset(), c.loadable ? machine.custom_charset.data() : ZV4chrg.data());
        }
    }
}

}  // namespace
