// Raw memory image files: loading and saving address ranges of bank 0.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

class MemImageTest : public MachineFileTest {
  protected:
    void SetUp() override {
        MachineFileTest::SetUp();
        // Every array byte distinct from its neighbours, so a stray store shows.
        for (uint32_t i = 0; i < kMemorySize; ++i)
            machine.memory[i] = static_cast<uint8_t>(i * 3 + (i >> 8));
    }

    // A file of `size` bytes of file_byte().
    std::string image_file(const std::string& name, size_t size) const {
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = file_byte(i);
        write_file(path(name), bytes);
        return path(name);
    }
    static uint8_t file_byte(size_t i) { return static_cast<uint8_t>(0xA5 ^ (i * 11)); }
    std::string dir() const { return files_.dir().string(); }
};

TEST_F(MemImageTest, LoadStoresTheFileFromStartAndWrapsPastFFFF) {
    struct Case {
        size_t file_size;
        uint16_t start;
        uint32_t count;
        size_t stored;  // bytes expected in memory
    };
    constexpr Case kCases[] = {
        {100, 0x4000, 10, 10},          // the range cuts the file
        {100, 0x4000, 0, 100},          // count 0: the whole file
        {32, 0xFFF0, 0, 32},            // last video RAM bytes, then the ROM copy
        {16, 0x5000, 100, 16},          // a short file loads what it has
        {0, 0x5000, 0, 0},              // an empty file loads nothing and still succeeds
        {0x10010, 0x0000, 0, 0x10010},  // a file longer than the space wraps onto itself
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.file_size << " bytes at " << std::hex << c.start);
        const std::string file = image_file("image.bin", c.file_size);
        auto expected = machine.memory;
        for (size_t i = 0; i < c.stored; ++i) expected[(c.start + i) & 0xFFFF] = file_byte(i);
        EXPECT_EQ(memory_load_bin_from_file(file, c.start, c.count), 1);
        EXPECT_TRUE(machine.memory == expected);
        machine.memory = expected;  // keep going from a known state even after a failure
    }
}

TEST_F(MemImageTest, LoadThatCannotOpenItsFileChangesNothing) {
    std::filesystem::create_directory(path("folder"));
    std::vector<std::string> paths = {path("missing.bin"), path("folder"), dir(), ""};
    const std::string locked = image_file("locked.bin", 64);
    chmod(locked.c_str(), 0);
    if (geteuid() == 0)
        std::printf("[ SKIPPED  ] an unreadable file: running as root, which reads it anyway\n");
    else
        paths.push_back(locked);
    const auto before = machine.memory;
    for (const std::string& file : paths) {
        SCOPED_TRACE(file);
        EXPECT_EQ(memory_load_bin_from_file(file, 0x4000, 0), 0);
        EXPECT_TRUE(machine.memory == before);
    }
}

TEST_F(MemImageTest, ALoadIntoBank0IsHiddenFromTheIoMap) {
    const std::string file = image_file("prog.bin", 4);
    machine.memory[0x18000] = 0x00;
    ASSERT_EQ(memory_load_bin_from_file(file, 0x8000, 0), 1);
    EXPECT_EQ(mem_read(0x8000), 0x00);  // bank 1 in the I/O map
    z80_out(0x00, 0);
    EXPECT_EQ(mem_read(0x8000), file_byte(0));
}

TEST_F(MemImageTest, SaveWritesTheRangeAsTheArrayHoldsIt) {
    struct Case {
        uint16_t start;
        uint32_t count;
    };
    constexpr Case kCases[] = {
        {0x0000, 0x10000},               // the default range: the whole space
        {0x0000, 0x4000},                // the ROM copy with whatever the traps patched in
        {0xFFF0, 32},                    // wraps to 0x0000
        {0x1234, 1},       {0x4000, 0},  // end not above start: an empty file
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << " count " << c.count);
        const std::string file = image_file("saved.bin", 10);  // replaced, not appended to
        Bytes expected;
        for (uint32_t i = 0; i < c.count; ++i)
            expected.push_back(machine.memory[(c.start + i) & 0xFFFF]);
        const auto before = machine.memory;
        EXPECT_EQ(memory_save_bin(file, c.start, c.count), 1);
        EXPECT_EQ(read_file(file), expected);
        EXPECT_TRUE(machine.memory == before);
    }
}

TEST_F(MemImageTest, SaveReportsAFileThatCannotBeWritten) {
    std::filesystem::create_directory(path("folder"));
    for (const std::string& file : {path("no/such/dir/x.bin"), path("folder"), std::string{}}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(memory_save_bin(file, 0x4000, 16), 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory(path("folder")));

    // A device that takes no data: the failure must not pass for a saved file.
    if (std::filesystem::exists("/dev/full"))
        EXPECT_EQ(memory_save_bin("/dev/full", 0x0000, 0x10000), 0);
    else
        std::printf("[ SKIPPED  ] /dev/full: not on this system\n");

    if (geteuid() == 0) {
        std::printf("[ SKIPPED  ] a read-only file: running as root, which writes it anyway\n");
        return;
    }
    const std::string kept = image_file("kept.bin", 10);
    chmod(kept.c_str(), 0444);
    EXPECT_EQ(memory_save_bin(kept, 0x4000, 16), 0);
    EXPECT_EQ(read_file(kept).size(), 10u);
}

}  // namespace
