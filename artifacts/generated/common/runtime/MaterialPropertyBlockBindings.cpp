// The material property block's calls: the native block behind the managed object, shared by
// count, and its float, vector, colour, matrix and texture properties by property ID.
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
// The managed object keeps the native block's address in a pointer field, and this argument reads
// it. InitBlock fills that field and DestroyBlock empties it, so the other calls belong between
// the two.
typedef ScriptingObjectWithIntPtrField<MaterialPropertyBlock> BlockArgument;
typedef ReadOnlyScriptingObjectOfType<Texture> TextureArgument;

// Turns a property ID from a script into the name type that the block's methods take. The number
// is stored as the index directly, with no string lookup and no check that the ID exists.
Glintwork::FastPropertyName Name(int id)
{
    Glintwork::FastPropertyName name;
    name.index = id;
    return name;
}

// Meant to run once for each managed object, before any other call on it: the field is overwritten
// without a look at its old value.
void MaterialPropertyBlock_CUSTOM_InitBlock(BlockArgument self)
{
    // The address of the pointer field itself, not the block, since there is no block yet. The
    // null test comes before the allocation, so the raise leaves nothing behind.
    void** slot = NativeWrapperPointerSlot(self.GetScriptingObject());
    if (slot == nullptr)
        Scripting::RaiseNullException("GetRef");
    // The label kMemRenderer must match the one in DestroyBlock's delete. The block is set up
    // fully before its address is stored in the managed object.
    MaterialPropertyBlock* block = ORVEX_NEW_ALIGNED(MaterialPropertyBlock, kMemRenderer, 16)();
    block->SetMemoryLabel(kMemRenderer);
    // A new block starts from the shared zero hash.
    block->SetHash(MaterialPropertyBlock::s_ZeroHash);
    *slot = block;
}

// The handle goes to 0 first, so a second call (or any later call) finds no block: a block is never
// released twice through one managed object.
void MaterialPropertyBlock_CUSTOM_DestroyBlock(BlockArgument self)
{
    // Null means that the block was never made or is already destroyed; both are accepted quietly.
    MaterialPropertyBlock* block = self.GetPtr();
    if (block == nullptr)
        return;
    *NativeWrapperPointerSlot(self.GetScriptingObject()) = nullptr;
    // Only this object's share is given up. A true result means that it was the last one: with two
    // holders the block lives on, with one it is deleted here.
    if (block->Release())
        ORVEX_DELETE(block, kMemRenderer);
}

// The Set calls use the block's Replace methods, the Add calls further down its Add methods.
void MaterialPropertyBlock_CUSTOM_SetFloat(BlockArgument self, int name, float value)
{
    self->ReplacePropertyFloat(Name(name), value);
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetVector(BlockArgument self, int name, const Vector4f& value)
{
    self->ReplacePropertyVector(Name(name), value);
}
// Colours have their own method in the block, although they are four floats like a vector; keep
// the two calls apart.
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetColor(BlockArgument self, int name, const ColorRGBAf& value)
{
    self->ReplacePropertyColor(Name(name), value);
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetMatrix(BlockArgument self, int name, const Matrix4x4f& value)
{
    self->ReplacePropertyMatrix(Name(name), value);
}
// The texture is checked before the block.
void MaterialPropertyBlock_CUSTOM_SetTexture(BlockArgument self, int name, TextureArgument texture)
{
    Texture* target = texture.GetPtr();
    // A missing texture is logged and not raised. The block is left untouched, so a texture set
    // earlier under this name stays.
    if (target == nullptr)
    {
        ErrorString("Invalid argument for SetTexture()");
        return;
    }
    // The block is given the dimension and the texture ID, not the Texture pointer; GetTexture
    // later has to find the object again from the ID.
    self->ReplacePropertyTexture(Name(name), target->GetDimension(), target->GetTextureID());
}
void MaterialPropertyBlock_CUSTOM_AddFloat(BlockArgument self, int name, float value)
{
    // The last three arguments multiply to the number of floats, here 1 x 1 x 1. The pointer leads
    // to this call's own parameter, so it is valid only until the call returns.
    self->AddProperty(Name(name), &value, 1, 1, 1);
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddVector(BlockArgument self, int name, const Vector4f& value)
{
    // One row of four: 1 x 4 x 1 = 4 floats read from the vector.
    self->AddProperty(Name(name), value.GetPtr(), 1, 4, 1);
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddColor(BlockArgument self, int name, const ColorRGBAf& value)
{
    self->AddPropertyColor(Name(name), value);
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddMatrix(BlockArgument self, int name, const Matrix4x4f& value)
{
    // 4 x 4 x 1 = 16 floats, in the order in which the matrix stores them.
    self->AddProperty(Name(name), value.GetPtr(), 4, 4, 1);
}
void MaterialPropertyBlock_CUSTOM_AddTexture(BlockArgument self, int name, TextureArgument texture)
{
    Texture* target = texture.GetPtr();
    // Same rule as in SetTexture: log, return, and leave the block as it was.
    if (target == nullptr)
    {
        ErrorString("Invalid argument for AddTexture()");
        return;
    }
    self->AddPropertyTexture(Name(name), target->GetDimension(), target->GetTextureID());
}
float MaterialPropertyBlock_CUSTOM_GetFloat(BlockArgument self, int name)
{
    // Null means that the block has no such property. The script then gets 0, which it cannot tell
    // from a stored 0.
    const float* value = self->FindFloat(Name(name));
    return value != nullptr ? *value : 0.0f;
}
Vector4f MaterialPropertyBlock_CUSTOM_GetVector(BlockArgument self, int name)
{
    const float* value = self->FindVector(Name(name));
    // The four floats are copied out, so the result does not depend on the block's storage. A
    // missing vector reads as all zeros.
    return value != nullptr ? Vector4f(value[0], value[1], value[2], value[3]) : Vector4f(0, 0, 0, 0);
}
Matrix4x4f MaterialPropertyBlock_CUSTOM_GetMatrix(BlockArgument self, int name)
{
    const float* value = self->FindMatrix(Name(name));
    // A missing matrix reads as identity, not as zeros like the float and the vector.
    return value != nullptr ? Matrix4x4f(value) : Matrix4x4f::identity;
}
MonoObject* MaterialPropertyBlock_CUSTOM_GetTexture(BlockArgument self, int name)
{
    const TextureID id = self->FindTexture(Name(name));
    // ID 0 stands for "no texture".
    if (id.m_ID == 0)
        return nullptr;
    const auto found = Texture::s_TextureIDMap.find(id);
    // The block may still hold the ID of a texture that is no longer in the map; the script gets
    // null for it.
    return found != Texture::s_TextureIDMap.end() ? Scripting::ScriptingWrapperFor(found->second) : nullptr;
}
// Empties the block but keeps it and the managed object's pointer, so it can be filled again
// without another InitBlock.
void MaterialPropertyBlock_CUSTOM_Clear(BlockArgument self)
{
    self->Clear();
}

// Index i pairs with index i of the function table; the Set and Add groups look alike, so check
// the position when inserting.
const char* const s_MaterialPropertyBlock_IcallNames[] = {
    "OrvexEngine.MaterialPropertyBlock::InitBlock",
    "OrvexEngine.MaterialPropertyBlock::DestroyBlock",
    "OrvexEngine.MaterialPropertyBlock::SetFloat",
    "OrvexEngine.MaterialPropertyBlock::INTERNAL_CALL_SetVector",
    "OrvexEngine.MaterialPropertyBlock::INTERNAL_CALL_SetColor",
    "OrvexEngine.MaterialPropertyBlock::INTERNAL_CALL_SetMatrix",
    "OrvexEngine.MaterialPropertyBlock::SetTexture",
    "OrvexEngine.MaterialPropertyBlock::AddFloat",
    "OrvexEngine.MaterialPropertyBlock::INTERNAL_CALL_AddVector",
    "OrvexEngine.MaterialPropertyBlock::INTERNAL_CALL_AddColor",
    "OrvexEngine.MaterialPropertyBlock::INTERNAL_CALL_AddMatrix",
    "OrvexEngine.MaterialPropertyBlock::AddTexture",
    "OrvexEngine.MaterialPropertyBlock::GetFloat",
    "OrvexEngine.MaterialPropertyBlock::GetVector",
    "OrvexEngine.MaterialPropertyBlock::GetMatrix",
    "OrvexEngine.MaterialPropertyBlock::GetTexture",
    "OrvexEngine.MaterialPropertyBlock::Clear",
    nullptr,
};
// The signatures are lost in the casts, so the match with the managed declarations is not checked
// by the compiler.
const void* const s_MaterialPropertyBlock_IcallFuncs[] = {
    (const void*)&MaterialPropertyBlock_CUSTOM_InitBlock,
    (const void*)&MaterialPropertyBlock_CUSTOM_DestroyBlock,
    (const void*)&MaterialPropertyBlock_CUSTOM_SetFloat,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetVector,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetColor,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetMatrix,
    (const void*)&MaterialPropertyBlock_CUSTOM_SetTexture,
    (const void*)&MaterialPropertyBlock_CUSTOM_AddFloat,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddVector,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddColor,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddMatrix,
    (const void*)&MaterialPropertyBlock_CUSTOM_AddTexture,
    (const void*)&MaterialPropertyBlock_CUSTOM_GetFloat,
    (const void*)&MaterialPropertyBlock_CUSTOM_GetVector,
    (const void*)&MaterialPropertyBlock_CUSTOM_GetMatrix,
    (const void*)&MaterialPropertyBlock_CUSTOM_GetTexture,
    (const void*)&MaterialPropertyBlock_CUSTOM_Clear,
};
// Eighteen names for 17 functions; the order is not checked.
static_assert(sizeof(s_MaterialPropertyBlock_IcallNames) / sizeof(s_MaterialPropertyBlock_IcallNames[0]) ==
                  sizeof(s_MaterialPropertyBlock_IcallFuncs) / sizeof(s_MaterialPropertyBlock_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

void RegisterMaterialPropertyBlockCalls()
{
    // Passes 17, the number of functions, so the null name is left out.
    RegisterInternalCalls(s_MaterialPropertyBlock_IcallNames, s_MaterialPropertyBlock_IcallFuncs,
                          sizeof(s_MaterialPropertyBlock_IcallFuncs) /
                              sizeof(s_MaterialPropertyBlock_IcallFuncs[0]));
}
