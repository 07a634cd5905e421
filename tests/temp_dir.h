// A fresh folder for the files one test writes, removed when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine_fixture.h"

class TempDir {
  public:
    using Bytes = std::vector<uint8_t>;

    TempDir() {
        // A parameterised test is named "Name/0": one folder still, not one inside another.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');
        dir_ = std::filesystem::temp_directory_path() /
               ("zilvart_" + std::to_string(::getpid()) + "_" + test);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static void write_file(const std::string& p, const Bytes& bytes) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    static Bytes read_file(const std::string& p) {
        // A file that cannot be opened reads as empty Bytes.
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::filesystem::path dir_;
};

// The whole machine, with a folder of its own for the test's files.
class MachineFileTest : public MachineTest {
  protected:
    using Bytes = TempDir::Bytes;
    std::string path(const std::string& name) const { return files_.path(name); }
    static void write_file(const std::string& p, const Bytes& bytes) {
        TempDir::write_file(p, bytes);
    }
    static Bytes read_file(const std::string& p) { return TempDir::read_file(p); }

    TempDir files_;
};
