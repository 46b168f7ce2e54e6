/*
 * Builds an AudioMixerConstant by hand, so a test needs no imported asset. MakeConstant fills the
 * struct from two kinds of plain spec, and copies what they hold, so the caller's vectors may go
 * away afterwards. Array is the step the rest leans on: it takes a block from the given allocator,
 * constructs the elements and stores the pointer in the OffsetPtr field. Names packs strings on
 * top of it.
 */
#pragma once

// A small mixer constant built in code for the graph, update and asset tests: Master and Music
// (its child), each with a volume and a pitch parameter, snapshots over those four values, and
// the exposed parameter "MusicVolume" on Music's volume.

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

namespace mixertest
{
using namespace audio::mixer;

// malloc blocks, so that a test sees nothing of the engine heap.
class MallocAllocator : public kinetra::memory::Allocator
{
  public:
    void* Allocate(size_t size, size_t align) override
    {
        // Alignments under 16 are raised to 16 and the size is rounded up to a multiple of 16, so
        // 20 bytes become 32. The calls in this header ask for 8 and so get 16.
        return std::aligned_alloc(align < 16 ? 16 : align, (size + 15) / 16 * 16);
    }
    void Deallocate(void* block) override { std::free(block); }
};

template <class T> T* Array(kinetra::memory::Allocator& allocator, OffsetPtr<T>& data, UInt32 count)
{
    // A count of 0 still gets room for one element, so the field holds a real block even when the
    // array is empty.
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * (count > 0 ? count : 1), 8));
    for (UInt32 i = 0; i < count; ++i)
        new (elements + i) T();
    data = elements;
    return elements;
}

// Each name keeps its terminator and the length counts it: "Master" and "Music" give 7 + 6 = 13
// bytes.
inline void Names(kinetra::memory::Allocator& allocator, OffsetPtr<char>& data, UInt32& length,
                  const std::vector<std::string>& names)
{
    std::string packed;
    for (const std::string& name : names)
        packed += name + '\0';
    length = UInt32(packed.size());
    std::memcpy(Array(allocator, data, length), packed.data(), length);
}

struct EffectSpec
{
    SInt32 type;
    UInt32 group;
    // Left at kNoIndex, an effect has no send target and no wet level.
    UInt32 sendTarget = kNoIndex;
    UInt32 wetIndex = kNoIndex;
};

struct SnapshotSpec
{
    std::string name;
    std::vector<float> values; // Master volume, Master pitch, Music volume, Music pitch, then extras
    // Runs parallel to transitionIndices. The count is taken from this vector, so the other must
    // be at least as long.
    std::vector<UInt32> transitionTypes;
    std::vector<UInt32> transitionIndices;
};

inline AudioMixerConstant* MakeConstant(kinetra::memory::Allocator& allocator, const std::vector<SnapshotSpec>& snapshots,
                                        const std::vector<EffectSpec>& effects = {}, UInt32 sideChainBuffers = 0)
{
    AudioMixerConstant* c = new (allocator.Allocate(sizeof(AudioMixerConstant), 8)) AudioMixerConstant();
    c->numGroups = 2;
    GroupConstant* groups = Array(allocator, c->groups, 2);
    OrvexGUID* groupGUIDs = Array(allocator, c->groupGUIDs, 2);
    for (UInt32 g = 0; g < 2; ++g)
    {
        // Group 0 gets parent -1 and value slots 0 and 1; group 1 gets parent 0 and slots 2 and 3.
        // This matches the order of SnapshotSpec::values.
        groups[g] = GroupConstant{SInt32(g) - 1, g * 2, g * 2 + 1, false, false, false};
        groupGUIDs[g] = OrvexGUID(0x100 + g, 1, 2, 3);
    }
    c->numEffects = UInt32(effects.size());
    EffectConstant* e = Array(allocator, c->effects, c->numEffects);
    OrvexGUID* effectGUIDs = Array(allocator, c->effectGUIDs, c->numEffects);
    for (UInt32 i = 0; i < c->numEffects; ++i)
    {
        e[i].type = effects[i].type;
        e[i].groupConstantIndex = effects[i].group;
        e[i].sendTargetEffectIndex = effects[i].sendTarget;
        e[i].wetMixLevelIndex = effects[i].wetIndex;
        e[i].prevEffectIndex = kNoIndex;
        effectGUIDs[i] = OrvexGUID(0x200 + i, 4, 5, 6);
    }
    c->numSideChainBuffers = sideChainBuffers;
    c->numSnapshots = UInt32(snapshots.size());
    SnapshotConstant* s = Array(allocator, c->snapshots, c->numSnapshots);
    OrvexGUID* snapshotGUIDs = Array(allocator, c->snapshotGUIDs, c->numSnapshots);
    std::vector<std::string> snapshotNames;
    for (UInt32 i = 0; i < c->numSnapshots; ++i)
    {
        const SnapshotSpec& spec = snapshots[i];
        // Hashed from the same string that goes into the name buffer below, so both describe one
        // snapshot.
        s[i].nameHash = HashMixerName(spec.name.c_str());
        s[i].numValues = UInt32(spec.values.size());
        std::memcpy(Array(allocator, s[i].values, s[i].numValues), spec.values.data(), sizeof(float) * spec.values.size());
        s[i].numTransitions = UInt32(spec.transitionTypes.size());
        UInt32* types = Array(allocator, s[i].transitionTypes, s[i].numTransitions);
        UInt32* indices = Array(allocator, s[i].transitionIndices, s[i].numTransitions);
        for (UInt32 k = 0; k < s[i].numTransitions; ++k)
        {
            types[k] = spec.transitionTypes[k];
            indices[k] = spec.transitionIndices[k];
        }
        snapshotGUIDs[i] = OrvexGUID(0x300 + i, 7, 8, 9);
        snapshotNames.push_back(spec.name);
    }
    Names(allocator, c->groupNameBuffer, c->groupNameBufferLength, {"Master", "Music"});
    Names(allocator, c->snapshotNameBuffer, c->snapshotNameBufferLength, snapshotNames);
    Names(allocator, c->pluginEffectNameBuffer, c->pluginEffectNameBufferLength, {"Missing Box"});
    c->numExposedParameters = 1;
    Array(allocator, c->exposedParameterNames, 1)[0] = HashMixerName("MusicVolume");
    // Slot 2 is g * 2 for group 1.
    Array(allocator, c->exposedParameterIndices, 1)[0] = 2;
    return c;
}
} // namespace mixertest
