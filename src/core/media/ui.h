// File selection by file kind.
#pragma once

#include <string>
#include <string_view>

#include "host.h"

// Empty when cancelled; save kinds get their extension when the name has no dot.
std::string ui_select_file(FileKind kind, RangeFields* range = nullptr);
std::string get_ui_prompt_for_filename();
// The title of a file kind's dialog (empty for an unknown kind).
std::string_view ui_file_title(FileKind kind);
