// Browser key events to the Windows virtual-key codes that the key matrix is defined in.
//
// Letters and digits follow the host layout (the event's `key`), as virtual-key codes
// do on Windows; so do the machine's own letter keys Á, É, Ó, Ö and Ü, which Hungarian
// keyboards carry. Every other key goes by its position (the event's `code`, named
// after the key a US layout has there).
#pragma once

#include <string_view>

// 0 when the key has no code.
unsigned web_vk_for_key(std::string_view key, std::string_view code);
