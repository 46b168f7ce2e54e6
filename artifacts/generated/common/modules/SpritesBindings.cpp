// The sprite's, sprite renderer's and sprite data utility's internal calls: creating a sprite from
// a texture, its rectangle, pivot, border, geometry and packing state, replacing its geometry, and
// a sprite renderer's sprite and colour. The classes live in the sprites' library, above the core
// bindings, so the core registrar reaches these through its slot.
#include "artifacts/generated/common/modules/UIModuleBindings.h"

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstdio>

namespace
{
// Each call here takes a managed wrapper, reaches the native sprite or renderer through it, and
// returns a plain value, fills an out pointer, or builds a new managed object or array. Geometry
// getters copy out of the sprite's render data, so a script that edits a returned array changes
// nothing in the sprite until it passes arrays back through OverrideGeometry. Two parallel tables
// at the end pair managed names with functions, and RegisterSpritesBindings walks them once to
// bind every pair.
typedef ReadOnlyScriptingObjectOfType<Sprite> SpriteArgument;
typedef ReadOnlyScriptingObjectOfType<SpriteRenderer> SpriteRendererArgument;

// Packed into an atlas without a rectangle of its own.
bool IsTightlyPacked(const SpriteRenderData& data)
{
    // Both bits are masked and the result is compared with the packed bit alone, so this holds
    // only when packed is set and packing-rect is clear. An unpacked sprite gives false, as does a
    // packed one with the rect bit, and both keep a usable texture rectangle.
    return (data.settingsRaw & (kSpriteSettingPacked | kSpriteSettingPackingRect)) == kSpriteSettingPacked;
}

// Shared by the packing mode and packing rotation getters. It tests the packed bit before they
// decode theirs, so a script asking about an unpacked sprite gets an exception rather than a
// meaningless number.
const SpriteRenderData& PackedRenderData(SpriteArgument& self)
{
    const SpriteRenderData& data = self->GetRenderData(true);
    if ((data.settingsRaw & kSpriteSettingPacked) == 0)
        Scripting::RaiseMonoException("Sprite is not packed.");
    return data;
}

MonoArray* NewVector2Array(size_t count)
{
    // The elements are plain floats stored inline, not object references, so callers may fill the
    // array through a raw pointer without a write barrier.
    return scripting_array_new(GetScriptingManager().GetCommonClasses().vector2, sizeof(Vector2f), count);
}

MonoObject* Sprite_CUSTOM_INTERNAL_CALL_Create(ReadOnlyScriptingObjectOfType<Texture2D> texture,
                                               const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit,
                                               unsigned extrude, int meshType, const Vector4f& border)
{
    Texture2D* source = texture.GetPtr();
    // Tested before anything is allocated, so a null texture gives the script null and leaves no
    // half-built sprite behind.
    if (source == nullptr)
        return nullptr;
    // The order matters: the object gets its instance ID and default state first, and is woken
    // before Initialize sets the texture, rect, pivot and border.
    Sprite* sprite = ORVEX_NEW(Sprite, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(sprite);
    sprite->Reset();
    sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    sprite->Initialize(source, rect, pivot, pixelsPerUnit, extrude, (SpriteMeshType)meshType, border);
    // Woken a second time because Initialize has just changed the sprite's data; the first awake
    // ran on the defaults from Reset. The wrapper is made only after this, so scripts never
    // receive the sprite in between.
    sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return Scripting::ScriptingWrapperFor(sprite);
}

AABB Sprite_Get_Custom_PropBounds(SpriteArgument self)
{
    return self->GetBounds(Vector2f(0.0f, 0.0f));
}

Rectf Sprite_Get_Custom_PropRect(SpriteArgument self)
{
    return self->m_Rect;
}

float Sprite_Get_Custom_PropPixelsPerUnit(SpriteArgument self)
{
    return self->m_PixelsToUnits;
}

MonoObject* Sprite_Get_Custom_PropTexture(SpriteArgument self)
{
    // An instance ID of 0 means no texture is referenced, and the script gets null. Any other ID
    // is resolved to its object through PPtr before wrapping.
    const int id = self->GetRenderDataForPlayMode().texture.GetInstanceID();
    if (id == 0)
        return nullptr;
    return Scripting::ScriptingWrapperFor((Object*)PPtr<Object>(id));
}

Rectf Sprite_Get_Custom_PropTextureRect(SpriteArgument self)
{
    const SpriteRenderData& data = self->GetRenderDataForPlayMode();
    // A tightly packed sprite has no rectangle of its own in the atlas, so the stored textureRect
    // must not reach the script. Unpacked and rectangle-packed sprites pass this test.
    if (IsTightlyPacked(data))
        Scripting::RaiseMonoException("Sprite is not rectangle-packed. TextureRect is invalid.");
    return data.textureRect;
}

bool Sprite_Get_Custom_PropPacked(SpriteArgument self)
{
    return (self->GetRenderData(true).settingsRaw & kSpriteSettingPacked) != 0;
}

int Sprite_Get_Custom_PropPackingMode(SpriteArgument self)
{
    // The mode is the single bit 1 of the raw settings. With settingsRaw = 11 (binary 1011), 11 >>
    // 1 is 5 and 5 & 1 gives mode 1.
    return (int)((PackedRenderData(self).settingsRaw >> 1) & 1u);
}

int Sprite_Get_Custom_PropPackingRotation(SpriteArgument self)
{
    // The rotation is the four bits above the mode, bits 2 to 5, giving 0 to 15. With settingsRaw
    // = 11, 11 >> 2 is 2, so the result is 2.
    return (int)((PackedRenderData(self).settingsRaw >> 2) & 0xFu);
}

void Sprite_CUSTOM_Internal_GetTextureRectOffset(SpriteArgument self, Vector2f* output)
{
    const SpriteRenderData& data = self->GetRenderDataForPlayMode();
    // Same rule as for textureRect: the offset describes a rectangle, so a tightly packed sprite
    // raises instead of filling output.
    if (IsTightlyPacked(data))
        Scripting::RaiseMonoException("Sprite is not rectangle-packed. TextureRectOffset is invalid.");
    *output = data.textureRectOffset;
}

void Sprite_CUSTOM_Internal_GetPivot(SpriteArgument self, Vector2f* output)
{
    *output = self->GetPivot();
}

Vector4f Sprite_Get_Custom_PropBorder(SpriteArgument self)
{
    return self->m_Border;
}

MonoArray* Sprite_Get_Custom_PropVertices(SpriteArgument self)
{
    // Vertices and triangles both read GetRenderData(false), so the indices returned by one refer
    // to the positions returned by the other. Keep the argument the same in the two getters.
    const SpriteRenderData& data = self->GetRenderData(false);
    MonoArray* array = NewVector2Array(data.vertices.size());
    Vector2f* target = ScriptingArrayElements<Vector2f>(array);
    // Scripts get two-dimensional positions; only x and y of each vertex are copied.
    for (size_t i = 0; i < data.vertices.size(); ++i)
        target[i] = Vector2f(data.vertices[i].pos.x, data.vertices[i].pos.y);
    return array;
}

MonoArray* Sprite_Get_Custom_PropTriangles(SpriteArgument self)
{
    const SpriteRenderData& data = self->GetRenderData(false);
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().uInt16, sizeof(UInt16),
                                           data.indices.size());
    // An empty index list returns an empty array; the copy is skipped because data() of an empty
    // vector may be null, which memcpy doesn't allow even for zero bytes.
    if (!data.indices.empty())
        memcpy(ScriptingArrayElements<UInt16>(array), data.indices.data(),
               data.indices.size() * sizeof(UInt16));
    return array;
}

MonoArray* Sprite_Get_Custom_PropUv(SpriteArgument self)
{
    // The const is cast away because CalculateUVs writes the uv values into the sprite's own
    // render data. This getter therefore changes native state, unlike the vertex and triangle
    // getters.
    SpriteRenderData& data = const_cast<SpriteRenderData&>(self->GetRenderDataForPlayMode());
    // Has to run before the loop below, which reads the uv of each vertex.
    data.CalculateUVs(false);
    MonoArray* array = NewVector2Array(data.vertices.size());
    Vector2f* target = ScriptingArrayElements<Vector2f>(array);
    for (size_t i = 0; i < data.vertices.size(); ++i)
        target[i] = data.vertices[i].uv;
    return array;
}

void Sprite_CUSTOM_OverrideGeometry(SpriteArgument self, MonoArray* vertices, MonoArray* triangles)
{
    Sprite& sprite = self.GetReference();
    // A refusal is logged as an error against this sprite's instance ID and the call returns with
    // the geometry unchanged; no exception reaches the script.
    if (!sprite.CanAccessFromScript())
    {
        char message[512];
        // snprintf cuts a long sprite name to fit the buffer and still ends the message with a
        // null.
        snprintf(message, sizeof(message), "Not allowed to override geometry on sprite '%s'",
                 sprite.GetName());
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, sprite.GetInstanceID());
        return;
    }
    sprite.OverrideGeometry(ScriptingArrayElements<Vector2f>(vertices), ScriptingArrayLength(vertices),
                            ScriptingArrayElements<UInt16>(triangles), ScriptingArrayLength(triangles));
}

MonoObject* SpriteRenderer_CUSTOM_GetSprite_INTERNAL(SpriteRendererArgument self)
{
    const int id = self->GetSprite().GetInstanceID();
    if (id == 0)
        return nullptr;
    return Scripting::ScriptingWrapperFor((Object*)PPtr<Object>(id));
}

void SpriteRenderer_CUSTOM_SetSprite_INTERNAL(SpriteRendererArgument self,
                                              ReadOnlyScriptingObjectOfType<Sprite> sprite)
{
    SpriteRenderer& renderer = self.GetReference();
    // The sprite is handed over as an instance ID rather than a pointer, matching
    // GetSprite_INTERNAL, which reads the ID back and treats 0 as no sprite.
    renderer.SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));
}

void SpriteRenderer_CUSTOM_INTERNAL_get_color(SpriteRendererArgument self, ColorRGBAf* value)
{
    *value = self->GetColor();
}

void SpriteRenderer_CUSTOM_INTERNAL_set_color(SpriteRendererArgument self, const ColorRGBAf& value)
{
    self.GetReference().SetColor(value);
}

Vector4f DataUtility_CUSTOM_GetInnerUV(SpriteArgument sprite)
{
    return sprite->GetInnerUVs(true);
}

Vector4f DataUtility_CUSTOM_GetOuterUV(SpriteArgument sprite)
{
    return sprite->GetOuterUVs(true);
}

Vector4f DataUtility_CUSTOM_GetPadding(SpriteArgument sprite)
{
    return sprite->GetPadding(true);
}

void DataUtility_CUSTOM_Internal_GetMinSize(SpriteArgument sprite, Vector2f* output)
{
    // The smallest size is what the borders alone take up: x + z across and y + w down. A border
    // of (4, 6, 8, 10) gives (12, 16).
    const Vector4f& border = sprite->m_Border;
    *output = Vector2f(border.x + border.z, border.y + border.w);
}

// Entry i here belongs to entry i of s_SpritesBindings_IcallFuncs. Add, remove or move a call in
// both tables at the same position, and keep the closing nullptr, which ends the registration
// loop.
const char* const s_SpritesBindings_IcallNames[] = {
    "OrvexEngine.Sprite::INTERNAL_CALL_Create",
    "OrvexEngine.Sprite::get_bounds",
    "OrvexEngine.Sprite::get_rect",
    "OrvexEngine.Sprite::get_pixelsPerUnit",
    "OrvexEngine.Sprite::get_texture",
    "OrvexEngine.Sprite::get_textureRect",
    "OrvexEngine.Sprite::get_packed",
    "OrvexEngine.Sprite::get_packingMode",
    "OrvexEngine.Sprite::get_packingRotation",
    "OrvexEngine.Sprite::Internal_GetTextureRectOffset",
    "OrvexEngine.Sprite::Internal_GetPivot",
    "OrvexEngine.Sprite::get_border",
    "OrvexEngine.Sprite::get_vertices",
    "OrvexEngine.Sprite::get_triangles",
    "OrvexEngine.Sprite::get_uv",
    "OrvexEngine.Sprite::OverrideGeometry",
    "OrvexEngine.SpriteRenderer::GetSprite_INTERNAL",
    "OrvexEngine.SpriteRenderer::SetSprite_INTERNAL",
    "OrvexEngine.SpriteRenderer::INTERNAL_get_color",
    "OrvexEngine.SpriteRenderer::INTERNAL_set_color",
    "OrvexEngine.Sprites.DataUtility::GetInnerUV",
    "OrvexEngine.Sprites.DataUtility::GetOuterUV",
    "OrvexEngine.Sprites.DataUtility::GetPadding",
    "OrvexEngine.Sprites.DataUtility::Internal_GetMinSize",
    nullptr,
};

const void* const s_SpritesBindings_IcallFuncs[] = {
    (const void*)&Sprite_CUSTOM_INTERNAL_CALL_Create,
    (const void*)&Sprite_Get_Custom_PropBounds,
    (const void*)&Sprite_Get_Custom_PropRect,
    (const void*)&Sprite_Get_Custom_PropPixelsPerUnit,
    (const void*)&Sprite_Get_Custom_PropTexture,
    (const void*)&Sprite_Get_Custom_PropTextureRect,
    (const void*)&Sprite_Get_Custom_PropPacked,
    (const void*)&Sprite_Get_Custom_PropPackingMode,
    (const void*)&Sprite_Get_Custom_PropPackingRotation,
    (const void*)&Sprite_CUSTOM_Internal_GetTextureRectOffset,
    (const void*)&Sprite_CUSTOM_Internal_GetPivot,
    (const void*)&Sprite_Get_Custom_PropBorder,
    (const void*)&Sprite_Get_Custom_PropVertices,
    (const void*)&Sprite_Get_Custom_PropTriangles,
    (const void*)&Sprite_Get_Custom_PropUv,
    (const void*)&Sprite_CUSTOM_OverrideGeometry,
    (const void*)&SpriteRenderer_CUSTOM_GetSprite_INTERNAL,
    (const void*)&SpriteRenderer_CUSTOM_SetSprite_INTERNAL,
    (const void*)&SpriteRenderer_CUSTOM_INTERNAL_get_color,
    (const void*)&SpriteRenderer_CUSTOM_INTERNAL_set_color,
    (const void*)&DataUtility_CUSTOM_GetInnerUV,
    (const void*)&DataUtility_CUSTOM_GetOuterUV,
    (const void*)&DataUtility_CUSTOM_GetPadding,
    (const void*)&DataUtility_CUSTOM_Internal_GetMinSize,
    nullptr,
};
// Compares only the lengths of the tables. Two swapped entries would still compile and bind a name
// to a function with another signature.
static_assert(sizeof(s_SpritesBindings_IcallNames) / sizeof(s_SpritesBindings_IcallNames[0]) ==
                  sizeof(s_SpritesBindings_IcallFuncs) / sizeof(s_SpritesBindings_IcallFuncs[0]),
              "one function per name");
} // namespace

void RegisterSpritesBindings()
{
    for (int i = 0; s_SpritesBindings_IcallNames[i] != nullptr; ++i)
        RegisterInternalCall(s_SpritesBindings_IcallNames[i], s_SpritesBindings_IcallFuncs[i]);
}
