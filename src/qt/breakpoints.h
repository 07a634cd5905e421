// The breakpoint dialog: the breakpoints and watchpoints listed, switched on and off,
// added and deleted.
#pragma once

#include <string>

#include "debugger.h"

void breakpoints_dialog();

// The monitor's search: bytes or "TEXT" asked for, starting from the last search; false
// when the user cancels.
bool ask_find_text(std::string& query);

// A list row as the dialog shows it.
std::string breakpoint_row(const Breakpoint& b);
std::string watchpoint_row(const Watchpoint& w);

// Object names of the dialog's parts, for tests and accessibility tools.
inline constexpr const char* kBreakListName = "break_list";
inline constexpr const char* kBreakAddressName = "break_address";
inline constexpr const char* kBreakKindName = "break_kind";
inline constexpr const char* kBreakConditionName = "break_condition";
inline constexpr const char* kBreakCountName = "break_count";
inline constexpr const char* kBreakAddName = "button_add";
inline constexpr const char* kBreakDeleteName = "button_delete";
inline constexpr const char* kFindTextName = "find_text";
