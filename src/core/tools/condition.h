// Conditions of breakpoints and watchpoints: expressions over the registers, the flags and
// memory, read in one place for the runner, the dialog and the debugging server.
//
//   A=0   (4002)>10   (HL)<>FF   BC>=4000   Z && !C   (A&0F)=3 || W(SP)=key_scan+3
//
// Numbers are hexadecimal (a label stands for its value); registers A F B C D E H L I R,
// AF BC DE HL IX IY SP PC, AF' BC' DE' HL', IXH IXL IYH IYL; (X) is the byte at X and
// W(X) the word there, read without changing anything. Flags Z C S P V H N, with an N
// before them (NZ, NC) or PE and PO for their negations; C and H are the registers where a
// number is meant (C=5) and the flags where a truth is (C, !C, C && Z). Brackets group
// truths, (A=0) || (B=1). Operators, loosest first: ||, &&, the comparisons
// = == <> != < > <= >=, |, &, + -, then ! and - before one operand. Arithmetic is
// unsigned on 16 bits. A watchpoint's condition may name the access: VALUE, the byte read
// or written, and ADDRESS, where.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One step of a condition's program, run on a small stack of numbers.
struct ConditionStep {
    uint8_t op = 0;
    uint16_t value = 0;
};

struct Condition {
    std::string text;  // as typed; empty: no condition, always true
    std::vector<ConditionStep> steps;
};

enum class ConditionFor : uint8_t { Breakpoint, Watchpoint };

// The access a watchpoint's condition looks at.
struct ConditionAccess {
    uint16_t address = 0;
    uint8_t value = 0;
};

inline constexpr size_t kConditionMostText = 1000;

// False with the reason in `error` for a text that is not a condition.
bool condition_parse(std::string_view text, Condition& out, std::string& error,
                     ConditionFor use = ConditionFor::Breakpoint);
bool condition_holds(const Condition& c, const ConditionAccess& access = {});
