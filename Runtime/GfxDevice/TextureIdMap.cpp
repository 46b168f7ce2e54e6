/*
 * Keeps the shared table from texture IDs to native handles, setting it up on the first update.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Utilities/LogAssert.h"

TextureIdMap::TextureMap TextureIdMap::s_Textures;
bool TextureIdMap::s_Initialized = false;

void TextureIdMap::Initialize()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    // dense_hash_map needs its empty key before any insert and its deleted key before any erase.
    s_Textures.set_empty_key(TextureID(kEmptyKey));
    s_Textures.set_deleted_key(TextureID(kDeletedKey));
}

void TextureIdMap::UpdateTexture(TextureID texture, intptr_t nativeTexture)
{
    Initialize();
    // The reserved keys would corrupt the table.
    Assert(!IsReservedKey(texture));
    if (IsReservedKey(texture))
        return;
    s_Textures[texture] = nativeTexture;
}

void TextureIdMap::RemoveTexture(TextureID texture)
{
    Assert(!IsReservedKey(texture));
    // Before the first update there is nothing to remove, and the table has no deleted key yet.
    if (!s_Initialized || IsReservedKey(texture))
        return;
    s_Textures.erase(texture);
}
