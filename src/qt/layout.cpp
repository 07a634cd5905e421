/*
 * Reads the X server's keyboard map through xkbcommon, reduces it to one unshifted symbol for each
 * evdev position and hands the key map a table made from that. A refresh fetches the map and its
 * current group; afterwards a key event in another group only has the table made again from the
 * map already held. Both work on one shared state, so following a group does nothing until a
 * refresh has read a map. Without ZILVART_XKB the functions report no layout and change nothing.
 */
#include "layout.h"

#include "keymap.h"

#if defined(ZILVART_XKB)
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QGuiApplication>
#include <memory>

namespace {

struct XkbFree {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};

struct Layout {
    std::unique_ptr<xkb_context, XkbFree> context;
    std::unique_ptr<xkb_keymap, XkbFree> keymap;  // the X server's, once read
    // The group the key map's table was last made for.
    uint32_t group = 0;
};
Layout& layout() {
    static Layout l;
    return l;
}

// Made on first use and kept; null when creation fails, and the next call then tries again.
xkb_context* context() {
    Layout& l = layout();
    if (!l.context) l.context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    return l.context.get();
}

// Level 1 of each key: what it types without Shift or AltGr.
LayoutKeysyms keysyms_of(xkb_keymap* keymap, uint32_t group) {
    LayoutKeysyms out{};
    for (uint32_t e = 0; e < out.size(); ++e) {
        // X key codes are evdev codes plus 8: position 30 is looked up as 38.
        const xkb_keycode_t code = e + 8;
        const xkb_layout_index_t n = xkb_keymap_num_layouts_for_key(keymap, code);
        if (n == 0) continue;
        // A key may have fewer groups than the layout, so one without this group gives its first
        // group's symbol instead of none.
        const xkb_layout_index_t g = group < n ? group : 0;
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, g, 0, &syms) > 0) out[e] = syms[0];
    }
    return out;
}

xcb_connection_t* x11_connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

std::optional<LayoutKeysyms> layout_from_names(const char* name, const char* variant) {
    xkb_context* ctx = context();
    if (!ctx) return std::nullopt;
    const xkb_rule_names names = {"evdev", "pc105", name, variant, nullptr};
    std::unique_ptr<xkb_keymap, XkbFree> keymap(
        xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;
    return keysyms_of(keymap.get(), 0);
}

bool layout_refresh() {
    xcb_connection_t* conn = x11_connection();
    xkb_context* ctx = context();
    if (!conn || !ctx) return false;
    if (!xkb_x11_setup_xkb_extension(
            conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return false;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(conn);
    if (device < 0) return false;
    Layout& l = layout();
    // A failed read leaves no map here, which also stops layout_follow_group(); the key map keeps
    // its last table.
    l.keymap.reset(xkb_x11_keymap_new_from_device(ctx, conn, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!l.keymap) return false;
    l.group = 0;
    if (xkb_state* state = xkb_x11_state_new_from_device(l.keymap.get(), conn, device)) {
        l.group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_unref(state);
    }
    keymap_use_layout(key_table_for_layout(keysyms_of(l.keymap.get(), l.group)));
    return true;
}

void layout_follow_group(uint32_t native_modifiers) {
    Layout& l = layout();
    // Bits 13 and 14: 0x2000 is group 1, 0x6000 group 3.
    const uint32_t group = (native_modifiers >> 13) & 3;  // the core state's group bits
    if (!l.keymap || group == l.group) return;
    l.group = group;
    keymap_use_layout(key_table_for_layout(keysyms_of(l.keymap.get(), group)));
}

#else

std::optional<LayoutKeysyms> layout_from_names(const char*, const char*) {
    return std::nullopt;
}
bool layout_refresh() {
    return false;
}
void layout_follow_group(uint32_t) {}

#endif
