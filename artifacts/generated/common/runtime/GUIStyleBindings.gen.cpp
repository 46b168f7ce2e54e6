// The GUIStyleState, RectOffset and GUIStyle calls: each managed object owns, or borrows from a
// style, one native record through its m_Ptr; the style calls draw and measure with the GUI.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstring>

namespace
{
// The arguments of Internal_Draw and Internal_DrawWithTextSelection as the managed structs lay
// them out: the style pointer first (8 bytes here), so 40 and 88 bytes.
struct MonoInternal_DrawArguments
{
    // Holds the native GUIStyle to draw with, which Internal_Draw passes to Style(). It stands
    // first because the managed struct begins with it.
    void* target;
    Rectf position;
    // The flags are four-byte integers to match the managed struct, and the draw calls turn them
    // into bool with != 0. Declaring them as bool would shrink the struct and shift each later
    // field: 8 bytes of pointer, 16 of rectangle and 4 x 4 of flags make the 40 that are asserted
    // below.
    int isHover, isActive, on, hasKeyboardFocus;
};
// The fields add up to 8 + 16 + 8 + 32 + 20 = 84 bytes, and the pointer's alignment of 8 rounds
// that up to 88. The order of the fields is part of the contract with the managed side, as the
// struct is read in place through a pointer.
struct MonoInternal_DrawWithTextSelectionArguments
{
    void* target;
    Rectf position;
    int firstPos, lastPos;
    ColorRGBAf cursorColor, selectionColor;
    int isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};
// These checks catch a field that is added, dropped or resized. Two fields of equal size that
// trade places would still pass, so the order has to be compared with the managed struct by eye.
static_assert(sizeof(MonoInternal_DrawArguments) == 40, "the managed layout");
static_assert(sizeof(MonoInternal_DrawWithTextSelectionArguments) == 88, "the managed layout");

// Created by the first Internal_DrawPrefixLabel call and filled anew by each later one, so it
// carries the content of the latest prefix label only.
GUIContent* s_TempPrefixLabelGUIContent = nullptr;

// Reaches the native record behind a managed object through its pointer slot. T is not verified,
// because the slot holds a plain void*; each binding must name the type its managed class was
// initialised with.
template <class T> T& Self(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    // Both a missing slot and an empty one, as after a clean-up, raise the managed null exception.
    // The dereference below relies on that call not returning.
    if (slot == nullptr || *slot == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *static_cast<T*>(*slot);
}

// Makes the native record for a managed object, as a copy of source or, when source is null, from
// the default constructor. The slot is overwritten without a look at its old value, so this
// belongs to objects that have no record yet.
template <class T> void InitNative(MonoObject* self, const T* source)
{
    // The slot is fetched before anything is allocated, so an object without a slot leaves no
    // record behind that nobody could free.
    if (void** slot = NativeWrapperPointerSlot(self))
        *slot = source != nullptr ? ORVEX_NEW(T, kMemDefault)(*source) : ORVEX_NEW(T, kMemDefault)();
}

// A freed record leaves 0 behind, so that a second clean-up or a late call finds nothing.
template <class T> void CleanupNative(MonoObject* self)
{
    // Unlike Self, a missing slot or record is no error here: clean-up just returns, which makes a
    // repeated call harmless.
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    // The pointer gets its type back before the delete so that the right destructor runs, and the
    // memory label has to be the one InitNative allocated with. The slot does not tell an owned
    // record from one borrowed from a style, so the managed side must ask for clean-up only on
    // records it owns.
    T* native = static_cast<T*>(*slot);
    ORVEX_DELETE(native, kMemDefault);
    *slot = nullptr;
}

// References to engine objects are stored as instance IDs; 0 stands for no object, and a wrapper
// with no native object behind it gives 0 as well.
int InstanceIDOf(MonoObject* wrapper)
{
    Object* object = static_cast<Object*>(ScriptingWrapperCachedPtr(wrapper));
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The reverse of InstanceIDOf. An ID of 0 gives null at once, without a lookup.
MonoObject* WrapperForID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // Converting the PPtr to a pointer looks the ID up. An ID that no longer leads to an object
    // gives null, and so a null wrapper.
    Object* object = PPtr<Object>(instanceID);
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// For the calls that receive the native pointer directly instead of the managed object. There is
// no null test here, in contrast to Self, so the caller must hold a live style.
GUIStyle& Style(void* style)
{
    return *static_cast<GUIStyle*>(style);
}

// GUIStyleState
void GUIStyleState_CUSTOM_Init(MonoObject* self)
{
    InitNative<GUIStyleState>(self, nullptr);
}
void GUIStyleState_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<GUIStyleState>(self);
}
void GUIStyleState_CUSTOM_SetBackgroundInternal(MonoObject* self, MonoObject* texture)
{
    // Only the ID of the texture is kept, not a pointer to it. Passing null stores ID 0, which
    // clears the background and makes the getter answer null.
    Self<GUIStyleState>(self).m_Background = PPtr<Object>(InstanceIDOf(texture));
}
MonoObject* GUIStyleState_CUSTOM_GetBackgroundInternal(MonoObject* self)
{
    return WrapperForID(Self<GUIStyleState>(self).m_Background.GetInstanceID());
}
void GUIStyleState_CUSTOM_INTERNAL_get_textColor(MonoObject* self, ColorRGBAf* value)
{
    *value = Self<GUIStyleState>(self).m_TextColor;
}
void GUIStyleState_CUSTOM_INTERNAL_set_textColor(MonoObject* self, const ColorRGBAf& value)
{
    Self<GUIStyleState>(self).m_TextColor = value;
}

// RectOffset
void RectOffset_CUSTOM_Init(MonoObject* self)
{
    InitNative<RectOffset>(self, nullptr);
}
void RectOffset_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<RectOffset>(self);
}
// Writes a getter and a setter for one side. The first argument is pasted into the function names,
// so Left gives RectOffset_Get_Custom_PropLeft and RectOffset_Set_Custom_PropLeft, the names the
// call table refers to; the second is the native field.
#define ORVEX_RECT_OFFSET_SIDE(side, field)                                                                  \
    int RectOffset_Get_Custom_Prop##side(MonoObject* self)                                                   \
    {                                                                                                        \
        return Self<RectOffset>(self).field;                                                                 \
    }                                                                                                        \
    void RectOffset_Set_Custom_Prop##side(MonoObject* self, int value)                                       \
    {                                                                                                        \
        Self<RectOffset>(self).field = value;                                                                \
    }
ORVEX_RECT_OFFSET_SIDE(Left, m_Left)
ORVEX_RECT_OFFSET_SIDE(Right, m_Right)
ORVEX_RECT_OFFSET_SIDE(Top, m_Top)
ORVEX_RECT_OFFSET_SIDE(Bottom, m_Bottom)
#undef ORVEX_RECT_OFFSET_SIDE
int RectOffset_Get_Custom_PropHorizontal(MonoObject* self)
{
    // The horizontal and vertical totals are computed on each read and have no setter: a left of 4
    // and a right of 6 give 10.
    const RectOffset& o = Self<RectOffset>(self);
    return o.m_Left + o.m_Right;
}
int RectOffset_Get_Custom_PropVertical(MonoObject* self)
{
    const RectOffset& o = Self<RectOffset>(self);
    return o.m_Top + o.m_Bottom;
}
// Grows a rectangle outwards by the four offsets. With left 4, right 6, top 2 and bottom 3, the
// rectangle (10, 20, 100, 50) becomes (6, 18, 110, 55): the origin moves by left and top, while
// the size grows by the sum of both sides.
void RectOffset_CUSTOM_INTERNAL_CALL_Add(MonoObject* self, const Rectf& r, Rectf* value)
{
    const RectOffset& o = Self<RectOffset>(self);
    *value = Rectf(r.x - o.m_Left, r.y - o.m_Top, r.width + o.m_Left + o.m_Right, r.height + o.m_Top + o.m_Bottom);
}
// Shrinks a rectangle inwards and undoes Add: (6, 18, 110, 55) with the same offsets returns to
// (10, 20, 100, 50). The size is not clamped, so a width of 5 less 4 and 6 comes out as -5.
void RectOffset_CUSTOM_INTERNAL_CALL_Remove(MonoObject* self, const Rectf& r, Rectf* value)
{
    const RectOffset& o = Self<RectOffset>(self);
    *value = Rectf(r.x + o.m_Left, r.y + o.m_Top, r.width - o.m_Left - o.m_Right, r.height - o.m_Top - o.m_Bottom);
}

// GUIStyle
void GUIStyle_CUSTOM_Init(MonoObject* self)
{
    InitNative<GUIStyle>(self, nullptr);
}
void GUIStyle_CUSTOM_InitCopy(MonoObject* self, MonoObject* other)
{
    // The source is resolved first, so a null or cleaned-up style raises the exception before a
    // new record is allocated.
    const GUIStyle& source = Self<GUIStyle>(other);
    // The new object receives its own record through the copy constructor, separate from the
    // source's record, and needs its own clean-up.
    InitNative<GUIStyle>(self, &source);
}
void GUIStyle_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<GUIStyle>(self);
}
MonoString* GUIStyle_Get_Custom_PropName(MonoObject* self)
{
    // The reference points into the style's record, which is enough here because the characters
    // are used at once to make the managed string.
    const std::string& name = Self<GUIStyle>(self).m_Name;
    return scripting_string_new(name.c_str(), (int)name.size());
}
void GUIStyle_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    Self<GUIStyle>(self).m_Name = ICallString(value).AsUTF8();
}
// Slot indices outside 0-7 and 0-3 answer null and copy nothing.
void* GUIStyle_CUSTOM_GetStyleStatePtr(MonoObject* self, int index)
{
    // The pointer is borrowed from the style: it is valid only as long as the style's own record
    // and must not be freed by the managed object that wraps it.
    return Self<GUIStyle>(self).GetStyleState(index);
}
// Copies the state's values into the style's slot. The source pointer is not kept, so later
// changes to the source do not reach the style.
void GUIStyle_CUSTOM_AssignStyleState(MonoObject* self, int index, void* source)
{
    GUIStyleState* target = Self<GUIStyle>(self).GetStyleState(index);
    if (target != nullptr && source != nullptr)
        *target = *static_cast<const GUIStyleState*>(source);
}
// Borrowed in the same way as a style state: writing through the returned pointer changes the
// style itself.
void* GUIStyle_CUSTOM_GetRectOffsetPtr(MonoObject* self, int index)
{
    return Self<GUIStyle>(self).GetRectOffset(index);
}
void GUIStyle_CUSTOM_AssignRectOffset(MonoObject* self, int index, void* source)
{
    // The lookup returns null for an index out of range, and the test below covers that together
    // with a null source.
    RectOffset* target = Self<GUIStyle>(self).GetRectOffset(index);
    if (target != nullptr && source != nullptr)
        *target = *static_cast<const RectOffset*>(source);
}
// Writes the getter and setter of one plain style field. Type is the type the managed property
// uses, and the getter casts to it because the native field may be declared differently. The
// setter stores the value as it comes, with no range check, so an enum property accepts any
// integer here.
#define ORVEX_STYLE_FIELD(Prop, Type, field)                                                                 \
    Type GUIStyle_Get_Custom_Prop##Prop(MonoObject* self)                                                    \
    {                                                                                                        \
        return (Type)Self<GUIStyle>(self).field;                                                             \
    }                                                                                                        \
    void GUIStyle_Set_Custom_Prop##Prop(MonoObject* self, Type value)                                        \
    {                                                                                                        \
        Self<GUIStyle>(self).field = value;                                                                  \
    }
// Eleven fields give twenty-two functions. The first argument follows the managed property and the
// last the native member, and the two may differ, as with Clipping and m_TextClipping.
ORVEX_STYLE_FIELD(ImagePosition, int, m_ImagePosition)
ORVEX_STYLE_FIELD(Alignment, int, m_Alignment)
ORVEX_STYLE_FIELD(WordWrap, bool, m_WordWrap)
ORVEX_STYLE_FIELD(Clipping, int, m_TextClipping)
ORVEX_STYLE_FIELD(FixedWidth, float, m_FixedWidth)
ORVEX_STYLE_FIELD(FixedHeight, float, m_FixedHeight)
ORVEX_STYLE_FIELD(StretchWidth, bool, m_StretchWidth)
ORVEX_STYLE_FIELD(StretchHeight, bool, m_StretchHeight)
ORVEX_STYLE_FIELD(FontSize, int, m_FontSize)
ORVEX_STYLE_FIELD(FontStyle, int, m_FontStyle)
ORVEX_STYLE_FIELD(RichText, bool, m_RichText)
#undef ORVEX_STYLE_FIELD
void GUIStyle_CUSTOM_INTERNAL_get_contentOffset(MonoObject* self, Vector2f* value)
{
    *value = Self<GUIStyle>(self).m_ContentOffset;
}
void GUIStyle_CUSTOM_INTERNAL_set_contentOffset(MonoObject* self, const Vector2f& value)
{
    // Offsets are two-float structs and cross the boundary by address like the colours, through
    // hand-written functions, since the field macro passes and returns its values directly.
    Self<GUIStyle>(self).m_ContentOffset = value;
}
void GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset(MonoObject* self, Vector2f* value)
{
    *value = Self<GUIStyle>(self).m_ClipOffset;
}
void GUIStyle_CUSTOM_INTERNAL_set_Internal_clipOffset(MonoObject* self, const Vector2f& value)
{
    Self<GUIStyle>(self).m_ClipOffset = value;
}
// Takes the native style pointer rather than the managed object, as do the other calls below that
// have a void* style parameter.
float GUIStyle_CUSTOM_Internal_GetLineHeight(void* style)
{
    return Style(style).GetLineHeight();
}
void GUIStyle_CUSTOM_SetFontInternal(MonoObject* self, MonoObject* font)
{
    // The font is stored by instance ID in the same way as a state's background, so a null font
    // stores 0 and GetFontInternal then answers null.
    Self<GUIStyle>(self).m_Font = PPtr<Object>(InstanceIDOf(font));
}
MonoObject* GUIStyle_CUSTOM_GetFontInternal(MonoObject* self)
{
    return WrapperForID(Self<GUIStyle>(self).m_Font.GetInstanceID());
}
// The rectangle, the flags and the style come packed in one struct whose layout was asserted
// above; only the content travels as a separate managed object.
void GUIStyle_CUSTOM_Internal_Draw(MonoObject* content, MonoInternal_DrawArguments* arguments)
{
    Style(arguments->target)
        .Draw(GetGUIState(), arguments->position, MonoGUIContentToTempNative(content), arguments->isHover != 0,
              arguments->isActive != 0, arguments->on != 0, arguments->hasKeyboardFocus != 0);
}
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_Draw2(void* style, const Rectf& rect, MonoObject* content, int controlID,
                                                  bool on)
{
    // Hands over a control ID and the on flag in place of the four explicit flags of
    // Internal_Draw, which selects another overload of Draw.
    Style(style).Draw(GetGUIState(), rect, MonoGUIContentToTempNative(content), controlID, on);
}
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, const Rectf& rect, MonoObject* content,
                                                            int controlID, bool on)
{
    // Prefix labels have a content record of their own, apart from the one
    // MonoGUIContentToTempNative supplies to the other calls. It is allocated on first use and
    // then reused.
    if (s_TempPrefixLabelGUIContent == nullptr)
        s_TempPrefixLabelGUIContent = new GUIContent();
    // The conversion must run on each call, before the draw, because the record still holds the
    // previous label's content.
    MonoGUIContentToNative(content, *s_TempPrefixLabelGUIContent);
    Style(style).Draw(GetGUIState(), rect, *s_TempPrefixLabelGUIContent, controlID, on);
}
float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    GUIManager* manager = GetGUIManagerPtr();
    // Without a GUI manager the offset is 0, so the call can be answered even when there is none.
    return manager != nullptr ? manager->GetCursorFlashOffset() : 0.0f;
}
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(void* style, const Rectf& rect, MonoObject* content,
                                                      int position, const ColorRGBAf& cursorColor)
{
    Style(style).DrawCursor(GetGUIState(), rect, MonoGUIContentToTempNative(content), position, cursorColor);
}
void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(MonoObject* content,
                                                    MonoInternal_DrawWithTextSelectionArguments* a)
{
    // The arguments are reordered on the way: the selection range and the colours stand before the
    // flags in the struct but after them in the native call, where drawSelectionAsComposition
    // precedes firstPos. Several neighbours share a type, so the compiler would accept a swapped
    // pair.
    Style(a->target)
        .DrawWithTextSelection(GetGUIState(), a->position, MonoGUIContentToTempNative(content), a->isHover != 0,
                               a->isActive != 0, a->on != 0, a->hasKeyboardFocus != 0,
                               a->drawSelectionAsComposition != 0, a->firstPos, a->lastPos, a->cursorColor,
                               a->selectionColor);
}
void GUIStyle_CUSTOM_SetDefaultFont(MonoObject* font)
{
    // The call goes to a static function and so concerns GUIStyle as a whole, not one style. The
    // font is passed as the native object itself, whereas SetFontInternal stores an ID.
    GUIStyle::SetDefaultFont(static_cast<Object*>(ScriptingWrapperCachedPtr(font)));
}
// Maps an index in the text to a point, given the rectangle the content is laid out in.
// Internal_GetCursorStringIndex goes the other way, from a point to an index, and needs the same
// rectangle and content to agree with it.
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf& rect,
                                                                   MonoObject* content, int index, Vector2f* value)
{
    *value = Style(style).GetCursorPixelPosition(rect, MonoGUIContentToTempNative(content), index);
}
int GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf& rect, MonoObject* content,
                                                               const Vector2f& position)
{
    return Style(style).GetCursorStringIndex(rect, MonoGUIContentToTempNative(content), position);
}
int GUIStyle_CUSTOM_Internal_GetNumCharactersThatFitWithinWidth(void* style, MonoString* text, float width)
{
    // The measuring function works on UTF-16 text, and this call receives a bare string instead of
    // a GUIContent, so the string is converted here.
    UTF16String string(ICallString(text).AsUTF8().c_str());
    return Style(style).GetNumCharactersThatFitWithinWidth(string, width);
}
void GUIStyle_CUSTOM_Internal_CalcSize(void* style, MonoObject* content, Vector2f* value)
{
    *value = Style(style).CalcSize(MonoGUIContentToTempNative(content));
}
float GUIStyle_CUSTOM_Internal_CalcHeight(void* style, MonoObject* content, float width)
{
    // The height is asked for at a given width, whereas Internal_CalcSize takes the content alone
    // and returns both dimensions.
    return Style(style).CalcHeight(MonoGUIContentToTempNative(content), width);
}
void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(void* style, MonoObject* content, float* minWidth, float* maxWidth)
{
    // Both results go back through the caller's pointers, which are passed on unchanged for the
    // style to fill.
    Style(style).CalcMinMaxWidth(MonoGUIContentToTempNative(content), minWidth, maxWidth);
}

// Builds one table entry. The class is turned into a string and joined to its neighbours by
// literal concatenation, so GUIStyle with "Init" becomes "OrvexEngine.GUIStyle::Init". That is why
// name has to be a string literal and not a variable.
#define ORVEX_ICALL(Class, name, function) {"OrvexEngine." #Class "::" name, (const void*)&function}
// Keeps a name and its function together, so the entries of this table can be reordered freely,
// unlike two parallel arrays.
struct ICall
{
    const char* name;
    // The function's type is erased here, so nothing checks its parameters against the managed
    // declaration of that name.
    const void* function;
};
// The accessors written by the two field macros appear under their pasted names, so renaming a
// macro argument above means changing the entry here too.
const ICall s_GUIStyleBindings_IcallNames[] = {
    ORVEX_ICALL(GUIStyleState, "Init", GUIStyleState_CUSTOM_Init),
    ORVEX_ICALL(GUIStyleState, "Cleanup", GUIStyleState_CUSTOM_Cleanup),
    ORVEX_ICALL(GUIStyleState, "SetBackgroundInternal", GUIStyleState_CUSTOM_SetBackgroundInternal),
    ORVEX_ICALL(GUIStyleState, "GetBackgroundInternal", GUIStyleState_CUSTOM_GetBackgroundInternal),
    ORVEX_ICALL(GUIStyleState, "INTERNAL_get_textColor", GUIStyleState_CUSTOM_INTERNAL_get_textColor),
    ORVEX_ICALL(GUIStyleState, "INTERNAL_set_textColor", GUIStyleState_CUSTOM_INTERNAL_set_textColor),
    ORVEX_ICALL(RectOffset, "Init", RectOffset_CUSTOM_Init),
    ORVEX_ICALL(RectOffset, "Cleanup", RectOffset_CUSTOM_Cleanup),
    ORVEX_ICALL(RectOffset, "get_left", RectOffset_Get_Custom_PropLeft),
    ORVEX_ICALL(RectOffset, "set_left", RectOffset_Set_Custom_PropLeft),
    ORVEX_ICALL(RectOffset, "get_right", RectOffset_Get_Custom_PropRight),
    ORVEX_ICALL(RectOffset, "set_right", RectOffset_Set_Custom_PropRight),
    ORVEX_ICALL(RectOffset, "get_top", RectOffset_Get_Custom_PropTop),
    ORVEX_ICALL(RectOffset, "set_top", RectOffset_Set_Custom_PropTop),
    ORVEX_ICALL(RectOffset, "get_bottom", RectOffset_Get_Custom_PropBottom),
    ORVEX_ICALL(RectOffset, "set_bottom", RectOffset_Set_Custom_PropBottom),
    ORVEX_ICALL(RectOffset, "get_horizontal", RectOffset_Get_Custom_PropHorizontal),
    ORVEX_ICALL(RectOffset, "get_vertical", RectOffset_Get_Custom_PropVertical),
    ORVEX_ICALL(RectOffset, "INTERNAL_CALL_Add", RectOffset_CUSTOM_INTERNAL_CALL_Add),
    ORVEX_ICALL(RectOffset, "INTERNAL_CALL_Remove", RectOffset_CUSTOM_INTERNAL_CALL_Remove),
    ORVEX_ICALL(GUIStyle, "Init", GUIStyle_CUSTOM_Init),
    ORVEX_ICALL(GUIStyle, "InitCopy", GUIStyle_CUSTOM_InitCopy),
    ORVEX_ICALL(GUIStyle, "Cleanup", GUIStyle_CUSTOM_Cleanup),
    ORVEX_ICALL(GUIStyle, "get_name", GUIStyle_Get_Custom_PropName),
    ORVEX_ICALL(GUIStyle, "set_name", GUIStyle_Set_Custom_PropName),
    ORVEX_ICALL(GUIStyle, "GetStyleStatePtr", GUIStyle_CUSTOM_GetStyleStatePtr),
    ORVEX_ICALL(GUIStyle, "AssignStyleState", GUIStyle_CUSTOM_AssignStyleState),
    ORVEX_ICALL(GUIStyle, "GetRectOffsetPtr", GUIStyle_CUSTOM_GetRectOffsetPtr),
    ORVEX_ICALL(GUIStyle, "AssignRectOffset", GUIStyle_CUSTOM_AssignRectOffset),
    ORVEX_ICALL(GUIStyle, "get_imagePosition", GUIStyle_Get_Custom_PropImagePosition),
    ORVEX_ICALL(GUIStyle, "set_imagePosition", GUIStyle_Set_Custom_PropImagePosition),
    ORVEX_ICALL(GUIStyle, "get_alignment", GUIStyle_Get_Custom_PropAlignment),
    ORVEX_ICALL(GUIStyle, "set_alignment", GUIStyle_Set_Custom_PropAlignment),
    ORVEX_ICALL(GUIStyle, "get_wordWrap", GUIStyle_Get_Custom_PropWordWrap),
    ORVEX_ICALL(GUIStyle, "set_wordWrap", GUIStyle_Set_Custom_PropWordWrap),
    ORVEX_ICALL(GUIStyle, "get_clipping", GUIStyle_Get_Custom_PropClipping),
    ORVEX_ICALL(GUIStyle, "set_clipping", GUIStyle_Set_Custom_PropClipping),
    ORVEX_ICALL(GUIStyle, "INTERNAL_get_contentOffset", GUIStyle_CUSTOM_INTERNAL_get_contentOffset),
    ORVEX_ICALL(GUIStyle, "INTERNAL_set_contentOffset", GUIStyle_CUSTOM_INTERNAL_set_contentOffset),
    ORVEX_ICALL(GUIStyle, "INTERNAL_get_Internal_clipOffset", GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset),
    ORVEX_ICALL(GUIStyle, "INTERNAL_set_Internal_clipOffset", GUIStyle_CUSTOM_INTERNAL_set_Internal_clipOffset),
    ORVEX_ICALL(GUIStyle, "get_fixedWidth", GUIStyle_Get_Custom_PropFixedWidth),
    ORVEX_ICALL(GUIStyle, "set_fixedWidth", GUIStyle_Set_Custom_PropFixedWidth),
    ORVEX_ICALL(GUIStyle, "get_fixedHeight", GUIStyle_Get_Custom_PropFixedHeight),
    ORVEX_ICALL(GUIStyle, "set_fixedHeight", GUIStyle_Set_Custom_PropFixedHeight),
    ORVEX_ICALL(GUIStyle, "get_stretchWidth", GUIStyle_Get_Custom_PropStretchWidth),
    ORVEX_ICALL(GUIStyle, "set_stretchWidth", GUIStyle_Set_Custom_PropStretchWidth),
    ORVEX_ICALL(GUIStyle, "get_stretchHeight", GUIStyle_Get_Custom_PropStretchHeight),
    ORVEX_ICALL(GUIStyle, "set_stretchHeight", GUIStyle_Set_Custom_PropStretchHeight),
    ORVEX_ICALL(GUIStyle, "Internal_GetLineHeight", GUIStyle_CUSTOM_Internal_GetLineHeight),
    ORVEX_ICALL(GUIStyle, "SetFontInternal", GUIStyle_CUSTOM_SetFontInternal),
    ORVEX_ICALL(GUIStyle, "GetFontInternal", GUIStyle_CUSTOM_GetFontInternal),
    ORVEX_ICALL(GUIStyle, "get_fontSize", GUIStyle_Get_Custom_PropFontSize),
    ORVEX_ICALL(GUIStyle, "set_fontSize", GUIStyle_Set_Custom_PropFontSize),
    ORVEX_ICALL(GUIStyle, "get_fontStyle", GUIStyle_Get_Custom_PropFontStyle),
    ORVEX_ICALL(GUIStyle, "set_fontStyle", GUIStyle_Set_Custom_PropFontStyle),
    ORVEX_ICALL(GUIStyle, "get_richText", GUIStyle_Get_Custom_PropRichText),
    ORVEX_ICALL(GUIStyle, "set_richText", GUIStyle_Set_Custom_PropRichText),
    ORVEX_ICALL(GUIStyle, "Internal_Draw", GUIStyle_CUSTOM_Internal_Draw),
    ORVEX_ICALL(GUIStyle, "INTERNAL_CALL_Internal_Draw2", GUIStyle_CUSTOM_INTERNAL_CALL_Internal_Draw2),
    ORVEX_ICALL(GUIStyle, "INTERNAL_CALL_Internal_DrawPrefixLabel", GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawPrefixLabel),
    ORVEX_ICALL(GUIStyle, "Internal_GetCursorFlashOffset", GUIStyle_CUSTOM_Internal_GetCursorFlashOffset),
    ORVEX_ICALL(GUIStyle, "INTERNAL_CALL_Internal_DrawCursor", GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor),
    ORVEX_ICALL(GUIStyle, "Internal_DrawWithTextSelection", GUIStyle_CUSTOM_Internal_DrawWithTextSelection),
    ORVEX_ICALL(GUIStyle, "SetDefaultFont", GUIStyle_CUSTOM_SetDefaultFont),
    ORVEX_ICALL(GUIStyle, "INTERNAL_CALL_Internal_GetCursorPixelPosition",
                GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition),
    ORVEX_ICALL(GUIStyle, "INTERNAL_CALL_Internal_GetCursorStringIndex",
                GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex),
    ORVEX_ICALL(GUIStyle, "Internal_GetNumCharactersThatFitWithinWidth",
                GUIStyle_CUSTOM_Internal_GetNumCharactersThatFitWithinWidth),
    ORVEX_ICALL(GUIStyle, "Internal_CalcSize", GUIStyle_CUSTOM_Internal_CalcSize),
    ORVEX_ICALL(GUIStyle, "Internal_CalcHeight", GUIStyle_CUSTOM_Internal_CalcHeight),
    ORVEX_ICALL(GUIStyle, "Internal_CalcMinMaxWidth", GUIStyle_CUSTOM_Internal_CalcMinMaxWidth),
};
#undef ORVEX_ICALL
// A call added to or dropped from the table stops the build until the number is updated. A binding
// that is written but not listed does not trip this check and is simply not registered.
static_assert(sizeof(s_GUIStyleBindings_IcallNames) / sizeof(s_GUIStyleBindings_IcallNames[0]) == 71, "71 style calls");
} // namespace

// The names are string literals and the table is static, so the pointers handed to the
// registration stay valid for the life of the program.
void ExportGUIStyleBindings()
{
    for (const ICall& call : s_GUIStyleBindings_IcallNames)
        RegisterInternalCall(call.name, call.function);
}
