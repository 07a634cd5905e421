// What the debugger tells beyond a stop: the full register set, the calls the machine is
// in (from the kept past, exact), a search of memory, who wrote a byte last and the time
// spent in each routine of the labels over the kept past. Each as text lines, the same
// for the monitor, the runner and the debugging server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// PC, SP, the pairs and their alternates, IX IY, I R, IFF1 IFF2, IM, the T-states, the flags.
std::vector<std::string> probe_registers();

struct CallFrame {
    uint16_t call = 0;     // the CALL or RST (or the instruction an NMI followed)
    uint16_t routine = 0;  // where it went
    uint16_t ret = 0;      // the return address on the stack
    uint16_t slot = 0;     // where on the stack that lies
    bool nmi = false;
};
struct CallStack {
    std::vector<CallFrame> frames;  // innermost first
    bool whole = false;             // false: calls older than the kept past may lie below
    bool known = false;             // false: nothing is kept to replay
};
// The calls the machine is in, replayed from the kept past: every CALL, RST and NMI still
// waiting for its return, and nothing guessed from the stack's bytes.
CallStack probe_call_stack();
std::vector<std::string> probe_call_stack_lines();

// Bytes as a search takes them: "CD 75 03", "cd7503", or "TEXT" in double quotes.
bool probe_parse_bytes(std::string_view text, std::vector<uint8_t>& bytes, std::string& error);
// The first place at or after `from` (wrapping round) where `bytes` stand.
bool probe_find(const std::vector<uint8_t>& bytes, uint16_t from, uint16_t& found);
// Every place, at most `most`, one line each, with its label.
std::vector<std::string> probe_find_lines(std::string_view query, size_t most = 64);

// The last write to the byte within the kept past: which instruction, its value, when.
std::vector<std::string> probe_who_wrote_lines(uint16_t address);

// T-states spent in each routine (symbol_routine) over the kept past, most first, with
// their share and how often each routine's first instruction ran.
std::vector<std::string> probe_profile_lines(size_t most = 40);
