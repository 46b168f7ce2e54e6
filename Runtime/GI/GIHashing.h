#pragma once

// Content hashes of the scene's lights and environment lighting, and sorted sets of them, through
// which the GI scene manager tells its clients only what changed. Every hash is a SpookyHash
// fold: the running pair of 64-bit words seeds the next call. Main thread only.

#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>
#include <type_traits>

class Light;
struct Vector3f;
class Matrix4x4f;
struct ColorRGBAf;
namespace Orvex
{
class Material;
}

// Folded last into every light, environment and ambient-probe hash; changing it invalidates them.
const UInt32 kGIHashVersion = 0x17F2D5D;

// Hashes length bytes with the running hash as seeds and keeps the result.
void FoldHash(Hash128& running, const void* data, size_t length);
template <class T> inline void FoldValue(Hash128& running, const T& value)
{
    FoldHash(running, &value, sizeof(T));
}
inline void FoldHash128(Hash128& running, const Hash128& value)
{
    FoldHash(running, value.hashData.bytes, 16);
}

Hash128 CombineHashes(const Hash128& h1, const Hash128& h2, const Hash128& h3);
Hash128 CombineHashes(const Hash128& h1, const Hash128& h2, const Hash128& h3, const Hash128& h4);
Hash128 CombineHashes(const Hash128& h1, const Hash128& h2, const Hash128& h3, const Hash128& h4,
                      const Hash128& h5);
Hash128 CombineHashes(const Hash128& h1, const Hash128& h2, const Hash128& h3, const Hash128& h4,
                      const Hash128& h5, const Hash128& h6);
Hash128 CombineHashesOrderDependent(const Hash128* hashes, size_t count);
inline Hash128 CombineHashesOrderDependent(const dynamic_array<Hash128>& hashes)
{
    return CombineHashesOrderDependent(hashes.data(), hashes.size());
}
// Each component as (int)(c * 1000 + 0.5), truncated toward zero.
Hash128 QuantisedVectorHash(const Vector3f& v);
Hash128 QuantisedMatrixHash(const Matrix4x4f& m);
Hash128 CreateHashVariant(const char* text, const Hash128& hash);

inline bool SortByHash(const Hash128& a, const Hash128& b)
{
    return a < b;
}

// One light as a client knows it; equality and order by the hash alone.
struct LightData
{
    Hash128 hash;
    int instanceID = 0;

    const Hash128& GetHash() const { return hash; }
};

// An element's key is the hash in its first 16 bytes.
template <class T> struct DefaultHashFunctor
{
    const Hash128& operator()(const T& value) const
    {
        static_assert(std::is_standard_layout<T>::value && sizeof(T) >= sizeof(Hash128),
                      "the key leads the element");
        return *reinterpret_cast<const Hash128*>(&value);
    }
};

// Wanted elements to add, then loaded ones to remove; a removal is matched by its hash alone.
template <class TAdd, class TRemove> struct JobArray
{
    dynamic_array<TAdd> additions;
    dynamic_array<TRemove> removals;

    explicit JobArray(MemLabelId label = kMemTempAlloc)
        : additions(label)
        , removals(label)
    {
    }
    void PushAddJob(const TAdd& value) { additions.push_back(value); }
};

// A set kept in hash order, sorted lazily: every reader sorts first, then drops repeats.
template <class T> class SortedHashArray
{
  public:
    explicit SortedHashArray(MemLabelId label = kMemGI)
        : m_Elements(label)
    {
    }

    void sort() const;
    const Hash128& GetCombinedHash() const;
    void remove(const Hash128& hash);
    void push_back(const T& value)
    {
        m_Elements.push_back(value);
        m_NeedsSort = m_HashDirty = true;
    }
    // Copies a run after the last element, growing as that many push_back calls would.
    void append(const T* first, const T* last)
    {
        if (first == last)
            return;
        m_Elements.insert(m_Elements.end(), first, last);
        m_NeedsSort = m_HashDirty = true;
    }
    // Frees the storage; the next read re-sorts and re-hashes.
    void clear_dealloc()
    {
        m_Elements.clear_dealloc();
        m_NeedsSort = m_HashDirty = true;
    }
    void clear() { clear_dealloc(); }
    // The element with that key, else end().
    const T* find(const Hash128& hash) const;

    size_t size() const
    {
        sort();
        return m_Elements.size();
    }
    const T* begin() const
    {
        sort();
        return m_Elements.begin();
    }
    const T* end() const
    {
        sort();
        return m_Elements.end();
    }
    const T& operator[](size_t i) const
    {
        sort();
        return m_Elements[i];
    }
    bool NeedsSort() const { return m_NeedsSort; }
    bool HashDirty() const { return m_HashDirty; }

  private:
    DefaultHashFunctor<T> m_Hash;
    mutable dynamic_array<T> m_Elements;
    mutable bool m_NeedsSort = false;
    mutable Hash128 m_CombinedHash;
    mutable bool m_HashDirty = false;
};

// 0 when the combined hashes match; otherwise merges both sets in key order, appending the wanted
// elements not loaded and the loaded ones not wanted, and returns both lists' sizes together.
// Instantiated for the element pairs the engine compares (here and in Enlighten/GIHashArrays).
template <class TLoaded, class TWanted>
int CompareHashes(const SortedHashArray<TLoaded>& loaded, const SortedHashArray<TWanted>& wanted,
                  JobArray<TWanted, TLoaded>& jobs);
void ApplyJobArray(const JobArray<LightData, LightData>& jobs, SortedHashArray<LightData>& set);

// Lights of the light manager's list that are not persistent, enabled, on an active game object
// and whose lightmapping mode m has m & filter == m. Returns the number appended.
int ExtractLights(dynamic_array<Light*>& lights, int filter);
int ExtractLights(dynamic_array<Light*>& lights);

Hash128 ComputeHashForLight(const Light& light);
// The base client's environment hash; zero when the ambient amount is not above 0.
Hash128 ComputeEnvironmentLightingHash();
Hash128 ComputeSkyboxHash(Orvex::Material* material);
Hash128 ComputeSkyboxProbeHash();
Hash128 ComputeAmbientProbeHash();
ColorRGBAf GetEnvironmentColorFromGui();

struct CompositorSettings
{
    float values[3] = {1.0f, 1.0f, 1.0f};
    bool enabled = true;
    SInt32 pair[2] = {-2, 0};
    SInt32 index = -1;
    SInt32 mode = 2;
    bool flag = false;

    Hash128 ComputeHash() const;
};

struct LightProbeCompositorSettings
{
    float values[2] = {1.0f, 1.0f};

    Hash128 ComputeHash() const;
};

class GISceneManagerClient;
class LightProbeGroup;

namespace gi
{
// Empties groups, then appends the listed light probe groups whose game object exists and is
// active, in list order.
void ExtractLightProbeGroupsRuntime(dynamic_array<LightProbeGroup*>& groups);
void UpdateLights(GISceneManagerClient& client);
void UpdateEnvironmentLighting(GISceneManagerClient& client);
} // namespace gi
