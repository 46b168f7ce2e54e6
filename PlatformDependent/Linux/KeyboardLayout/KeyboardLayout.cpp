/*
 * Turns macOS virtual key codes into UTF-16 text through an xkbcommon keymap. A layout object
 * keeps the context, keymap and state built once at creation. A translation maps the key code to
 * an X keycode, reads the key's symbol, then gives a character, records a dead key or finishes one
 * recorded earlier. The pending dead key lives in the caller's deadKeyState, which must be passed
 * again with the next key press.
 */
#include "PlatformDependent/Linux/KeyboardLayout/KeyboardLayout.h"

#include "PlatformDependent/Linux/AppKit/XKeyMap.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

struct KeyboardLayout
{
    xkb_context* context;
    xkb_keymap* keymap;
    // Nothing here updates this state after creation, so it holds no modifiers and serves the
    // unmodified lookups.
    xkb_state* state;
};

namespace
{
// The spacing character of each dead key (what a dead key followed by the space bar types).
const struct
{
    xkb_keysym_t keysym;
    char16_t character;
} kDeadKeys[] = {
    {XKB_KEY_dead_grave, u'`'},          {XKB_KEY_dead_acute, u'\u00B4'},
    {XKB_KEY_dead_circumflex, u'^'},     {XKB_KEY_dead_tilde, u'~'},
    {XKB_KEY_dead_macron, u'\u00AF'},    {XKB_KEY_dead_breve, u'\u02D8'},
    {XKB_KEY_dead_abovedot, u'\u02D9'},  {XKB_KEY_dead_diaeresis, u'\u00A8'},
    {XKB_KEY_dead_abovering, u'\u02DA'}, {XKB_KEY_dead_doubleacute, u'\u02DD'},
    {XKB_KEY_dead_caron, u'\u02C7'},     {XKB_KEY_dead_cedilla, u'\u00B8'},
    {XKB_KEY_dead_ogonek, u'\u02DB'},    {XKB_KEY_dead_iota, u'\u037A'},
};

// The range covers more keysyms than kDeadKeys lists. A dead key outside the table is still held
// as pending, but the space bar then gives no units.
bool IsDeadKey(xkb_keysym_t keysym)
{
    return keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_greek;
}

void AppendUTF16(uint32_t codePoint, std::u16string& out)
{
    if (codePoint < 0x10000)
        out.push_back((char16_t)codePoint);
    else
    {
        // Surrogate pair: U+1F600 leaves 0xF600, whose top bits 0x3D give 0xD83D and whose low ten
        // bits 0x200 give 0xDE00.
        codePoint -= 0x10000;
        out.push_back((char16_t)(0xD800 + (codePoint >> 10)));
        out.push_back((char16_t)(0xDC00 + (codePoint & 0x3FF)));
    }
}
} // namespace

KeyboardLayout* KeyboardLayoutCopyCurrentASCIICapable()
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr)
        return nullptr;
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr)
    {
        // Each failure path drops the references taken so far, so the caller gets either a
        // complete layout or null with nothing to release.
        xkb_context_unref(context);
        return nullptr;
    }
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr)
    {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        return nullptr;
    }
    return new KeyboardLayout{context, keymap, state};
}

void KeyboardLayoutRelease(KeyboardLayout* layout)
{
    if (layout == nullptr)
        return;
    // References are dropped in the reverse order of their creation.
    xkb_state_unref(layout->state);
    xkb_keymap_unref(layout->keymap);
    xkb_context_unref(layout->context);
    delete layout;
}

bool KeyboardLayoutTranslate(KeyboardLayout* layout, int virtualKey, uint32_t* deadKeyState,
                             std::u16string* units)
{
    return KeyboardLayoutTranslateWithModifiers(layout, virtualKey, 0, deadKeyState, units);
}

bool KeyboardLayoutTranslateWithModifiers(KeyboardLayout* layout, int virtualKey, unsigned modifiers,
                                          uint32_t* deadKeyState, std::u16string* units)
{
    units->clear();
    // The upper bound keeps the cast below from wrapping: 0x10000 would turn into key 0.
    if (layout == nullptr || virtualKey < 0 || virtualKey > 0xFFFF)
        return false;
    const unsigned keycode = XKeycodeFromMacVirtualKey((unsigned short)virtualKey);
    // Keycode 0 is taken as no match. These early exits leave *deadKeyState untouched, so a
    // pending dead key survives a key the layout lacks.
    if (keycode == 0 || !xkb_keycode_is_legal_ext(keycode) ||
        xkb_keymap_num_layouts_for_key(layout->keymap, keycode) == 0)
        return false;
    xkb_keysym_t keysym = 0;
    if ((modifiers & (kKeyboardLayoutShift | kKeyboardLayoutCapsLock)) == 0)
        keysym = xkb_state_key_get_one_sym(layout->state, keycode);
    else
    {
        // A state of its own, so the shared unmodified one stays as it is.
        xkb_state* state = xkb_state_new(layout->keymap);
        if (state == nullptr)
            return false;
        xkb_mod_mask_t depressed = 0, locked = 0;
        const xkb_mod_index_t shift = xkb_keymap_mod_get_index(layout->keymap, XKB_MOD_NAME_SHIFT);
        const xkb_mod_index_t caps = xkb_keymap_mod_get_index(layout->keymap, XKB_MOD_NAME_CAPS);
        if ((modifiers & kKeyboardLayoutShift) && shift != XKB_MOD_INVALID)
            depressed |= 1u << shift;
        if ((modifiers & kKeyboardLayoutCapsLock) && caps != XKB_MOD_INVALID)
            locked |= 1u << caps;
        // Shift goes in as held and caps lock as locked, which lets the keymap decide how the two
        // combine on this key.
        xkb_state_update_mask(state, depressed, 0, locked, 0, 0, 0);
        keysym = xkb_state_key_get_one_sym(state, keycode);
        xkb_state_unref(state);
    }
    if (*deadKeyState != 0)
    {
        // Only the space bar completes a dead key here: it gives the dead key's own character.
        const uint32_t dead = *deadKeyState;
        *deadKeyState = 0;
        // Another key is swallowed along with the dead key: the state is already cleared, units
        // stay empty and the answer is true.
        if (keysym == XKB_KEY_space)
        {
            for (const auto& entry : kDeadKeys)
            {
                if (entry.keysym == dead)
                {
                    units->push_back(entry.character);
                    return true;
                }
            }
        }
        return true;
    }
    if (IsDeadKey(keysym))
    {
        *deadKeyState = keysym;
        return true;
    }
    const uint32_t codePoint = xkb_keysym_to_utf32(keysym);
    // Zero means the symbol has no character, as with arrow keys; the key still counts as
    // translated, with empty units.
    if (codePoint != 0)
        AppendUTF16(codePoint, *units);
    return true;
}
