#pragma once

// The process-wide map from engine texture IDs to native texture handles. Used by the thread
// that owns the real device, and by the main thread only through the base device's lookups
// while the client waits; it has no lock. Heavy (sparsehash): include only where the map is used.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/InstanceIDToObjectPtrHashMap.h"
#include "Runtime/BaseClasses/LabelledSTLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>
#include <utility>

class TextureIdMap
{
  public:
    // The same integer hash as the instance-ID map: IDs are handed out in sequence.
    struct TextureIDHashFunctor
    {
        size_t operator()(TextureID id) const { return InstanceIDHashFunctor()((int)id.m_ID); }
    };

    typedef google::dense_hash_map<TextureID, intptr_t, TextureIDHashFunctor, std::equal_to<TextureID>,
                                   labelled_stl_allocator<std::pair<const TextureID, intptr_t>, kMemSTLId>>
        TextureMap;

    // The map's reserved keys; never IDs of textures.
    static constexpr UInt32 kEmptyKey = 0xFFFFFFFFu;   // -1
    static constexpr UInt32 kDeletedKey = 0xFFFFFFFEu; // -2

    // Sets the map up; only the first call does work.
    static void Initialize();
    static void Uninitialize() {}

    // Inserts or overwrites.
    static void UpdateTexture(TextureID texture, intptr_t nativeTexture);
    static void RemoveTexture(TextureID texture);
    // 0 when the ID was never registered.
    static intptr_t QueryNativeTexture(TextureID texture)
    {
        TextureMap::const_iterator it = s_Textures.find(texture);
        return it != s_Textures.end() ? it->second : 0;
    }

    static TextureMap s_Textures;

  private:
    static bool IsReservedKey(TextureID texture)
    {
        return texture.m_ID == kEmptyKey || texture.m_ID == kDeletedKey;
    }
    static bool s_Initialized;
};
