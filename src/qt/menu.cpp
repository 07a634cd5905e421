/*
 * Finds rows of menu_table() by command id or by key, and builds the text an item shows. Each
 * lookup is a linear scan that gives the first match, so of two items with the same id or key the
 * earlier row wins. The pointers returned point into the table itself.
 */
#include "menu.h"

#include "key_codes.h"

namespace {

struct KeyName {
    unsigned vk;
    std::string_view name;
};
constexpr KeyName kKeyNames[] = {
    {vk::F1, "F1"},          {vk::F2, "F2"},       {vk::F3, "F3"},
    {vk::F5, "F5"},          {vk::F11, "F11"},     {vk::Home, "Home"},
    {vk::Back, "BACKSPACE"}, {vk::Pause, "Pause"}, {vk::Escape, "Esc"},
};

}  // namespace

const MenuEntry* menu_item(int id) {
    const int row = menu_row(id);
    return row < 0 ? nullptr : &menu_table()[static_cast<size_t>(row)];
}

int menu_row(int id) {
    const std::span<const MenuEntry> rows = menu_table();
    // Only rows of kind Item count: the id of a popup or separator may be the default 0.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == MenuKind::Item && rows[i].id == id) return static_cast<int>(i);
    return -1;
}

const MenuEntry* menu_item_for_key(KeyRole role, unsigned vk, bool alt) {
    for (const MenuEntry& e : menu_table())
        if (e.kind == MenuKind::Item && e.key.role == role && e.key.vk == vk && e.key.alt == alt)
            return &e;
    return nullptr;
}

std::string menu_key_name(const MenuKey& key) {
    std::string name = key.alt ? "ALT+" : "";
    for (const KeyName& k : kKeyNames)
        if (k.vk == key.vk) return name + std::string(k.name);
    // The code is used as a character, so 'D' with alt gives "ALT+D". Any other kind of key needs
    // a row in kKeyNames.
    return name + static_cast<char>(key.vk);  // a letter or digit is its own name
}

std::string menu_text(const MenuEntry& e) {
    std::string text(e.label);
    if (e.key.role != KeyRole::None && e.key.hinted) text += "\t" + menu_key_name(e.key);
    return text;
}

bool menu_item_checkable(int id) {
    const MenuEntry* e = menu_item(id);
    return e && e->checkable;
}
