/*
 * Turns the machine record into a flat run of bytes and back, and takes a checksum of that run.
 * write_fields and read_fields walk the same fields in the same order and widths; nothing in the
 * bytes names a field, so a change to one must be mirrored in the other and in kMachineBytes.
 * Writer appends to a vector, while Reader moves a position through one and relies on
 * machine_from_bytes having checked the length first.
 */
#include "machine_bytes.h"

#include <algorithm>

#include "deflate.h"

// A field added to the record must be added here too: the size below then fails.
#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(Machine) == 149'640,
              "a field of the machine record is missing from its bytes");
#endif

namespace {

struct Writer {
    std::vector<uint8_t>& out;
    // Shifting takes the low byte first whatever the host's own byte order: 0x1234 in 2 bytes
    // gives 0x34, 0x12. Bits above the given width are dropped.
    void u(uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    template <size_t N>
    void block(const std::array<uint8_t, N>& a) {
        out.insert(out.end(), a.begin(), a.end());
    }
};

// Keeps a reference, so the bytes must outlive it. `at` is the next unread byte, and reading in
// range is the caller's duty.
struct Reader {
    const std::vector<uint8_t>& in;
    size_t at = 0;
    uint64_t u(int bytes) {
        uint64_t value = 0;
        // The byte is widened before the shift: as a plain int it could not be shifted by the 32
        // bits and more that 8-byte fields need.
        for (int i = 0; i < bytes; ++i) value |= uint64_t{in[at++]} << (8 * i);
        return value;
    }
    template <size_t N>
    void block(std::array<uint8_t, N>& a) {
        std::copy_n(in.begin() + static_cast<ptrdiff_t>(at), N, a.begin());
        at += N;
    }
};

void write_fields(Writer& w, const Machine& m) {
    const Z80State& z = m.z80_state;
    for (const uint16_t pair :
         {z.af, z.bc, z.de, z.hl, z.ix, z.iy, z.sp, z.pc, z.af_alt, z.bc_alt, z.de_alt, z.hl_alt})
        w.u(pair, 2);
    for (const uint8_t byte : {z.i, z.iff1, z.iff2, z.im}) w.u(byte, 1);
    for (const int32_t word : {z.int_request, z.nmi_request, z.nmi_taken, z.t_states})
        w.u(static_cast<uint32_t>(word), 4);
    w.u(z.clock_hz, 4);
    w.u(static_cast<uint32_t>(z.wav_next_sample), 4);
    w.u(z.rand_next, 4);
    w.block(m.memory);
    w.u(static_cast<uint32_t>(m.ram_mask), 4);
    w.u(static_cast<uint32_t>(m.ram_page), 4);
    w.u(m.sound_bit, 1);
    w.u(static_cast<uint32_t>(m.vblank), 4);
    w.u(static_cast<uint32_t>(m.overrun), 4);
    w.u(static_cast<uint32_t>(m.single_dotclk), 4);
    w.u(m.own_charset ? 1 : 0, 1);
    w.block(m.custom_charset);
    w.u(static_cast<uint32_t>(m.loading), 4);
    w.u(m.tape_read_in, 1);
    // A long has 32 bits on some hosts and 64 on others. Going through int64_t extends the sign,
    // so -1 becomes eight 0xFF bytes on both.
    w.u(static_cast<uint64_t>(static_cast<int64_t>(m.tape.ztp_position)), 8);
    w.u(static_cast<uint32_t>(m.tape.ztp_ready), 4);
    w.u(static_cast<uint64_t>(static_cast<int64_t>(m.tape.wav_position)), 8);
    w.u(m.tape.wav_fraction, 8);
    w.u(m.tape.wav_clock, 4);
    w.u(m.tape.prev_clock, 4);
    w.block(m.screenptr);
}

void read_fields(Reader& r, Machine& m) {
    Z80State& z = m.z80_state;
    for (uint16_t* pair : {&z.af, &z.bc, &z.de, &z.hl, &z.ix, &z.iy, &z.sp, &z.pc, &z.af_alt,
                           &z.bc_alt, &z.de_alt, &z.hl_alt})
        *pair = static_cast<uint16_t>(r.u(2));
    for (uint8_t* byte : {&z.i, &z.iff1, &z.iff2, &z.im}) *byte = static_cast<uint8_t>(r.u(1));
    for (int32_t* word : {&z.int_request, &z.nmi_request, &z.nmi_taken, &z.t_states})
        *word = static_cast<int32_t>(r.u(4));
    z.clock_hz = static_cast<uint32_t>(r.u(4));
    z.wav_next_sample = static_cast<int32_t>(r.u(4));
    z.rand_next = static_cast<uint32_t>(r.u(4));
    r.block(m.memory);
    m.ram_mask = static_cast<int32_t>(r.u(4));
    m.ram_page = static_cast<int32_t>(r.u(4));
    m.sound_bit = static_cast<uint8_t>(r.u(1));
    m.vblank = static_cast<int32_t>(r.u(4));
    m.overrun = static_cast<int32_t>(r.u(4));
    m.single_dotclk = static_cast<int32_t>(r.u(4));
    // Any nonzero byte counts as true, and is written back as 1.
    m.own_charset = r.u(1) != 0;
    r.block(m.custom_charset);
    m.loading = static_cast<int32_t>(r.u(4));
    m.tape_read_in = static_cast<uint8_t>(r.u(1));
    m.tape.ztp_position = static_cast<long>(static_cast<int64_t>(r.u(8)));
    m.tape.ztp_ready = static_cast<int32_t>(r.u(4));
    m.tape.wav_position = static_cast<long>(static_cast<int64_t>(r.u(8)));
    m.tape.wav_fraction = r.u(8);
    m.tape.wav_clock = static_cast<uint32_t>(r.u(4));
    m.tape.prev_clock = static_cast<uint32_t>(r.u(4));
    r.block(m.screenptr);
}

}  // namespace

std::vector<uint8_t> machine_to_bytes(const Machine& m) {
    std::vector<uint8_t> out;
    out.reserve(kMachineBytes);
    Writer w{out};
    write_fields(w, m);
    return out;
}

bool machine_from_bytes(const std::vector<uint8_t>& bytes, Machine& m) {
    // The widths in read_fields add up to kMachineBytes, so this one test keeps each read inside
    // the vector.
    if (bytes.size() != kMachineBytes) return false;
    Reader r{bytes};
    read_fields(r, m);
    return true;
}

// Works on the written bytes, not on the struct in memory, so padding and host byte order cannot
// change the result.
uint32_t machine_check(const Machine& m) {
    const std::vector<uint8_t> bytes = machine_to_bytes(m);
    return crc32_of(bytes.data(), bytes.size());
}
