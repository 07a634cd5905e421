// File selection by file kind.
#pragma once

#include <string>
#include <string_view>

#include "host.h"

// Empty when cancelled; save kinds get their extension when the name has no dot.
std::string ui_select_file(FileKind kind, RangeFields* range = nullptr);
std::string get_ui_prompt_for_filename();
// The kind whose last folder a dialog of `kind` opens in: saving and loading the same
// files (snapshots, tape images, WAV tapes, memory images, replays) share one.
FileKind ui_folder_kind(FileKind kind);
// The title of a file kind's dialog (empty for an unknown kind).
std::string_view ui_file_title(FileKind kind);
