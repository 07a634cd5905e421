// Writes the seed corpora of the fuzz targets, one folder per target under the given
// folder, with the machine's own code: a snapshot of the booted machine, a tape image
// and a WAV recording made by the ROM's cassette routines, the built-in character set,
// and headers in the input layouts of fuzz/readers.h.
//
//   fuzz_seeds DIR
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "firmware.h"
#include "machine.h"
#include "pacer.h"
#include "readers.h"
#include "typing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path g_root;

bool write_file(const fs::path& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

Bytes read_file(const fs::path& path) {
    Bytes bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

fs::path seed(const char* target, const char* name) {
    fs::create_directories(g_root / target);
    return g_root / target / name;
}

void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}
void append(Bytes& b, const uint8_t* p, size_t n) {
    b.insert(b.end(), p, p + n);
}

// Sends `bytes` through the ROM's byte writer, after its leader, sync byte and name
// when `with_header` is set, and runs until the driver halts.
void record_through_rom(const Bytes& bytes, bool with_header) {
    constexpr uint16_t kData = 0x7100;
    Bytes code;
    if (with_header) code = {0xCD, 0xAC, 0x06};  // call 0x06AC
    const Bytes send = {
        0x21,
        0x00,
        0x71,  // ld hl,0x7100
        0x01,
        static_cast<uint8_t>(bytes.size()),  // ld bc,count
        static_cast<uint8_t>(bytes.size() >> 8),
        0x7E,  // next: ld a,(hl)
        0xCD,
        0xC9,
        0x06,  // call 0x06C9
        0x23,  // inc hl
        0x0B,  // dec bc
        0x78,  // ld a,b
        0xB1,  // or c
        0x20,
        0xF6,  // jr nz,next
        0x76,  // halt
    };
    code.insert(code.end(), send.begin(), send.end());
    std::copy(bytes.begin(), bytes.end(), machine.memory.begin() + kData);
    fuzz::start_driver(code.data(), code.size());
    const uint16_t halt_at = static_cast<uint16_t>(fuzz::kDriverAt + code.size() - 1);
    for (int slice = 0; slice < 2000 && machine.z80_state.pc != halt_at; ++slice) z80_run(10'000);
}

// The ROM's recording layout: address, length, data, checksum, two zeros.
Bytes program_record(uint16_t address, const Bytes& data) {
    Bytes b;
    put16(b, address);
    put16(b, static_cast<uint16_t>(data.size()));
    uint8_t sum = 0;
    for (uint8_t v : data) sum = static_cast<uint8_t>(sum + v);
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(sum);
    b.push_back(0);
    b.push_back(0);
    return b;
}

// A little program that beeps and writes the screen, the sort a user would save.
const Bytes kBeeper = {
    0x21, 0x00, 0xF8,  // ld hl,0xF800
    0x3A, 0x80, 0xE8,  // loop: ld a,(0xE880), output high
    0x10, 0xFE,        // djnz $
    0x3A, 0x00, 0xE8,  // ld a,(0xE800), output low
    0x10, 0xFE,        // djnz $
    0x34,              // inc (hl)
    0x23,              // inc hl
    0x18, 0xF2,        // jr loop
};

void snapshot_seeds() {
    fuzz::start_machine();
    for (int f = 0; f < 25; ++f) fuzz::run_frame();  // the banner is on the screen
    const auto path = seed("snapshot", "booted.zvs");
    snapshot_save(path.string(), machine);
    Bytes shorter = read_file(path);
    shorter.resize(kSnapshotSize - 1);
    write_file(seed("snapshot", "one-byte-short.zvs"), shorter);
}

void ztp_seeds() {
    fuzz::start_machine();
    const char name[] = "BEEP";
    std::copy_n(name, sizeof name, machine.memory.begin() + 0x4048);  // the ROM's recording name
    const auto path = seed("ztp", "program.ztp");
    headless_answer_file(path.string());
    record_through_rom(program_record(0x4200, kBeeper), true);
    tape_detach_ztp();
}

void wav_seeds() {
    fuzz::start_machine();
    const auto path = seed("wav", "bytes.wav");
    tape_create_wav(path.string(), 44'100);
    machine.loading = tape_press_play();
    Bytes bytes(8, 0x00);
    bytes.push_back(0xA5);
    const Bytes record = program_record(0x4200, {0x3E, 0x2A, 0x76});
    bytes.insert(bytes.end(), record.begin(), record.end());
    record_through_rom(bytes, false);
    tape_close_wav();

    // Headers the tape must survive: another format, no rate, too short for a rate.
    const Bytes samples = read_file(path);
    Bytes stereo(samples.begin(), samples.begin() + 44);
    stereo[22] = 2;                                           // channels
    stereo[24] = 0x22, stereo[25] = 0x56, stereo[26] = 0x00;  // 22 050 Hz
    stereo[34] = 16;                                          // bits per sample
    for (int i = 0; i < 400; ++i) stereo.push_back(static_cast<uint8_t>(i * 37));
    write_file(seed("wav", "stereo16.wav"), stereo);
    Bytes no_rate(samples.begin(), samples.begin() + 200);
    no_rate[24] = no_rate[25] = no_rate[26] = no_rate[27] = 0;
    write_file(seed("wav", "rate0.wav"), no_rate);
    write_file(seed("wav", "short.wav"), Bytes(samples.begin(), samples.begin() + 27));

    // The same recording as float stereo in an extensible header, an odd chunk first.
    const auto put = [](Bytes& b, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    Bytes data;
    for (size_t i = 44; i < samples.size(); ++i) {
        const float x = (samples[i] - 128) / 128.0f;
        uint32_t u;
        std::memcpy(&u, &x, 4);
        put(data, u, 4);
        put(data, 0, 4);  // the other channel silent
    }
    Bytes ext = {'R', 'I', 'F', 'F'};
    put(ext, static_cast<uint32_t>(4 + 12 + 8 + 40 + 8 + data.size()), 4);
    ext.insert(ext.end(), {'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'x', 'y', 'z', 0});
    ext.insert(ext.end(), {'f', 'm', 't', ' ', 40, 0, 0, 0});
    put(ext, 0xFFFE, 2);
    put(ext, 2, 2);
    put(ext, 44'100, 4);
    put(ext, 44'100 * 8, 4);
    put(ext, 8, 2);
    put(ext, 32, 2);
    put(ext, 22, 2);
    put(ext, 32, 2);
    put(ext, 3, 4);
    put(ext, 3, 2);  // IEEE float
    ext.insert(ext.end(), {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
    ext.insert(ext.end(), {'d', 'a', 't', 'a'});
    put(ext, static_cast<uint32_t>(data.size()), 4);
    ext.insert(ext.end(), data.begin(), data.end());
    write_file(seed("wav", "float_extensible.wav"), ext);
}

// The tape reader's own seeds: those of the machine's tape, and a short recording
// encoded as the tape tool writes it, at other depths and rates.
void wav_parse_seeds() {
    fs::create_directories(g_root / "wav_parse");
    for (const auto& file : fs::directory_iterator(g_root / "wav"))
        fs::copy_file(file.path(), g_root / "wav_parse" / file.path().filename(),
                      fs::copy_options::overwrite_existing);
    Bytes tape(160, 0x00);  // a short leader, more than the least a recording is found after
    tape.insert(tape.end(), {0xA5, 'T', 0});
    const Bytes record = program_record(0x4200, {0x3E, 0x2A, 0x76});
    tape.insert(tape.end(), record.begin(), record.end());
    for (const auto& [name, rate, bits] : {std::tuple{"encoded8.wav", 11'025u, 8},
                                           {"encoded16.wav", 22'050u, 16},
                                           {"encoded24.wav", 11'025u, 24},
                                           {"encoded32.wav", 16'000u, 32}}) {
        const std::string wav = tape_encode(tape, rate, bits);
        write_file(seed("wav_parse", name), Bytes(wav.begin(), wav.end()));
    }
}

void charset_seeds() {
    write_file(seed("charset", "builtin.chr"), Bytes(ZV4chrg.begin(), ZV4chrg.end()));
    write_file(seed("charset", "half.chr"), Bytes(ZV4chrg.begin(), ZV4chrg.begin() + 1024));
}

void memimage_seeds() {
    Bytes program;
    put16(program, 0x4200);
    put32(program, 0);
    program.insert(program.end(), kBeeper.begin(), kBeeper.end());
    write_file(seed("memimage", "program.bin"), program);
    Bytes wrap;
    put16(wrap, 0xFFF0);
    put32(wrap, 32);
    append(wrap, ZV4eprom.data(), 48);
    write_file(seed("memimage", "wrap.bin"), wrap);
}

void dis_seeds() {
    Bytes rom = {0, 0, 0};
    append(rom, ZV4eprom.data(), 0x1000);
    write_file(seed("dis", "rom.bin"), rom);
    // Every opcode after every prefix, each followed by operand bytes.
    Bytes table = {2, 0x00, 0x80};
    for (int op = 0; op < 256; ++op) {
        const auto b = static_cast<uint8_t>(op);
        for (const Bytes& form : {Bytes{b, 0x12, 0x34}, Bytes{0xCB, b}, Bytes{0xED, b, 0x12, 0x34},
                                  Bytes{0xDD, b, 0x12, 0x34}, Bytes{0xFD, b, 0x80, 0x34},
                                  Bytes{0xDD, 0xCB, 0x05, b}, Bytes{0xFD, 0xCB, 0xFB, b}})
            table.insert(table.end(), form.begin(), form.end());
    }
    write_file(seed("dis", "opcodes.bin"), table);
}

// The processor input of fuzz/readers.h: configuration, frames, registers, fields,
// the array offset of the code, then the code.
struct CpuSeed {
    uint8_t bits = 0;
    uint8_t frames = 0;
    uint16_t sp = 0xFFFF;
    uint16_t pc = 0;
    int32_t t_states = 0;
    int32_t wav_next_sample = 0;
    uint32_t at = 0;
    Bytes code;

    Bytes bytes() const {
        Bytes b = {bits, frames};
        for (int pair = 0; pair < 11; ++pair) put16(b, pair == 6 ? sp : 0xFFFF);
        b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0});  // i, iff1, iff2, im, requests, taken
        put32(b, static_cast<uint32_t>(t_states));
        put32(b, static_cast<uint32_t>(wav_next_sample));
        put16(b, pc);
        b.push_back(static_cast<uint8_t>(at));
        put16(b, static_cast<uint16_t>(at >> 8));
        b.insert(b.end(), code.begin(), code.end());
        return b;
    }
};

void cpu_seeds() {
    write_file(seed("cpu", "boot64.bin"), CpuSeed{.frames = 3}.bytes());
    write_file(seed("cpu", "boot16.bin"), CpuSeed{.bits = 1, .frames = 3}.bytes());
    const CpuSeed beeper{.frames = 1, .pc = 0x4200, .at = 0x4200, .code = kBeeper};
    write_file(seed("cpu", "beeper.bin"), beeper.bytes());
    CpuSeed wrap = beeper;
    wrap.t_states = 0x7FFF0000;  // the count turns negative in the second frame
    wrap.wav_next_sample = 0x7FFFFF00;
    wrap.frames = 3;
    write_file(seed("cpu", "beeper-wrap.bin"), wrap.bytes());
    const CpuSeed ram_map{.bits = 2, .frames = 1, .pc = 0x8000, .at = 0x8000, .code = kBeeper};
    write_file(seed("cpu", "beeper-rammap.bin"), ram_map.bytes());
}

// Addresses as the page gets them: the tape image recorded above without its leader,
// compressed ones (fixed and dynamic codes), a query.
void link_seeds() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    Bytes tape = read_file(g_root / "ztp" / "program.ztp");
    size_t lead = 0;
    while (lead < tape.size() && tape[lead] == 0) ++lead;
    std::string text = "#ztp=";
    for (size_t i = lead; i < tape.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(tape[i]) << 16;
        if (i + 1 < tape.size()) v |= static_cast<uint32_t>(tape[i + 1]) << 8;
        if (i + 2 < tape.size()) v |= tape[i + 2];
        const size_t chars = std::min<size_t>(4, tape.size() - i + 1);
        for (size_t k = 0; k < chars; ++k) text += kAlphabet[v >> (18 - 6 * k) & 63];
    }
    const auto as_bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    write_file(seed("link", "program.txt"), as_bytes(text));
    write_file(seed("link", "compressed.txt"), as_bytes("#ztp=z.eNpbGsDAkMDK4OHq4-NfwsAAABxrA0M"));
    write_file(seed("link", "query.txt"), as_bytes("\n?lang=hu&tape=tapes%2Fx.ztp"));
    // Nineteen BASIC lines in a zlib stream with dynamic codes.
    write_file(
        seed("link", "dynamic.txt"),
        as_bytes("#ztp=z.eNo9jtENAjEMQ7OAdzg2qNNeaCZAJ6EDIQZgORZjEvqR5O9Jlv38vT_Om8jnJ9yer-N8b4QG"
                 "DfQgx8jUsAfqDgvshmuWHDPQBjxwEmw50RpYNl1JCjkG2MvkYGndwBIvM61erCTlOlcn9V3XmtdD4iLy"
                 "B9iUNVo"));
}

void text_seed(const char* target, const char* name, std::string_view text) {
    write_file(seed(target, name), Bytes(text.begin(), text.end()));
}

void label_seeds() {
    text_seed("labels", "rom.sym", ZV4labels);
    text_seed("labels", "forms.sym",
              "\xEF\xBB\xBF"
              "START EQU 0x6000\nData: equ $7000 ; the table\nbuf equ 7100h\n"
              "count = 4660\nbetű equ #12\r\n");
}

void breakpoint_seeds() {
    const char* const texts[] = {"key_scan",
                                 "6003,B<3",
                                 "6003:5",
                                 "6003,(HL)>=A9:5",
                                 "0753,(E883)=FE",
                                 "4000,A<>0",
                                 "key_scan,Z && !(C || (HL+1)&0F=3) || W(SP)-2>=key_scan:2",
                                 "4000-4FFF:w,VALUE=0 && ADDRESS<>4002:3",
                                 "CURX:r,NZ && PO || -A=FF"};
    int n = 0;
    for (const char* t : texts) text_seed("breakpoint", ("b" + std::to_string(n++)).c_str(), t);
}

// A client's session as GDB or DeZog would begin it, each packet one piece.
void gdb_seeds() {
    Bytes b;
    for (const char* p : {"qSupported:swbreak+", "qXfer:features:read:target.xml:0,ffff", "?", "g",
                          "m0,10", "Z0,1f9,1", "s", "bs", "Z2,4002,1", "c", "bc", "D"}) {
        const std::string packet = gdb_packet(p);
        b.push_back(static_cast<uint8_t>(packet.size() - 1));
        b.insert(b.end(), packet.begin(), packet.end());
    }
    write_file(seed("gdb", "session.bin"), b);
}

// A short replay of typing, made as the runner records one.
void replay_seeds() {
    machine_power_on();
    frame_startup();
    g_Timer = 0;
    const auto path = seed("replay", "typing.zrp");
    replay_record_start(path.string());
    typing_begin("10 PRINT 1\nRUN\n", nullptr);
    for (int frame = 0; frame < 120; ++frame) {
        typing_frame();
        frame_emulate();
    }
    replay_record_stop();
}

}  // namespace

// Command lines of the runner, their words split by NUL bytes as read_options splits them.
void options_seeds() {
    const char* lines[] = {
        "--type=10 PRINT 1\\n|--frames|2|--screen",
        "--ztp|t|--autoload|--save-snapshot|s|--screenshot|o",
        "--key|SH+A:2|--reset|--wait-ready|--limit=3|--until|BASIC",
        "--break|key_scan,(4002)>10:3|--continue|--watch|4000-40FF:w|--watch-port=7F:w",
        "--trace|0000-3FFF|o|--labels|l|--until-pc|key_scan|--back=1",
        "--ram|16|--cold-reset|--record-wav|o|--record-onto-tape|--save-ztp|m",
        "--load-snapshot|s|--wav|t|--paced|--unpaced|--seconds|0",
        "--frames=x|--bogus=1|-h|--version",
    };
    int n = 0;
    for (const char* line : lines) {
        std::string words(line);
        std::replace(words.begin(), words.end(), '|', '\0');
        write_file(seed("options", ("line" + std::to_string(n++)).c_str()),
                   Bytes(words.begin(), words.end()));
    }
}

// The settings file as the desktop writes it, and as Qt's settings wrote it before.
void settings_seeds() {
    const Settings desktop = {
        {"folders/11", "/home/user/Szalagok"},
        {"options/timer", "true"},
        {"recent/1\\kind", "11"},
        {"recent/1\\path", " a path, with \"quotes\"\t"},
        {"recent/size", "1"},
        {"window/geometry", "@Rect(10 20 640 480)"},
    };
    text_seed("settings", "desktop.ini", settings_text(desktop));
    text_seed("settings", "qt.ini",
              "[General]\nx=1\n\n[options]\nsound=false\n; comment\n\n[window]\n"
              "geometry=@Rect(0 0 20000 20000)\r\n");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    snapshot_seeds();
    ztp_seeds();
    wav_seeds();
    wav_parse_seeds();
    charset_seeds();
    memimage_seeds();
    dis_seeds();
    cpu_seeds();
    label_seeds();
    breakpoint_seeds();
    gdb_seeds();
    link_seeds();
    replay_seeds();
    options_seeds();
    settings_seeds();
    machine_power_on();
    for (const auto& dir : fs::directory_iterator(g_root)) {
        size_t count = 0;
        for ([[maybe_unused]] const auto& file : fs::directory_iterator(dir)) ++count;
        std::printf("%s: %zu seeds\n", dir.path().filename().c_str(), count);
    }
    return 0;
}
