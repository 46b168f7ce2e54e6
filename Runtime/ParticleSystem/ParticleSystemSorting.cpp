#include "Runtime/ParticleSystem/ParticleSystemSorting.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
const float kSortKeyScale = 40000.0f;
const size_t kStackSortBytes = 2000;
} // namespace

SInt32 ParticleSortKey(float value)
{
    const float scaled = value * kSortKeyScale;
    if (scaled != scaled)
        return 0;
    // Beyond about 53687 units the scaled value leaves the int range.
    if (scaled >= 2147483520.0f) // the largest float below 2^31
        return INT32_MAX;
    if (scaled <= -2147483648.0f)
        return INT32_MIN;
    return (SInt32)scaled;
}

void GenerateSortIndices(ParticleSort* out, const Vector3f& axis, const ParticleSystemParticles& particles, int mode)
{
    const size_t count = particles.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        float value;
        if (mode == 1)
            value = Dot(particles.position[i], axis);
        else
        {
            const float age = particles.startLifetime[i] - particles.lifetime[i];
            value = mode == 2 ? age : -age;
        }
        out[i].index = (UInt32)i;
        out[i].key = ParticleSortKey(value);
    }
}

void Sort(const Matrix4x4f& toView, ParticleSystemParticles& particles, int mode,
          ParticleSystemParticlesTempData* temp, bool swapTempData)
{
    const size_t count = particles.array_size();
    if (mode < 1 || mode > 3 || count < 2)
        return;
    // The third row of the to-view matrix: a particle's view depth up to a constant.
    const Vector3f axis(toView.m_Data[2], toView.m_Data[6], toView.m_Data[10]);
    alignas(16) unsigned char stack[kStackSortBytes];
    const size_t bytes = count * sizeof(ParticleSort) + 15;
    const bool onStack = bytes < kStackSortBytes;
    ParticleSort* entries =
        onStack ? reinterpret_cast<ParticleSort*>(stack)
                : static_cast<ParticleSort*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(ParticleSort), 16));
    GenerateSortIndices(entries, axis, particles, mode);
    std::sort(entries, entries + count,
              [](const ParticleSort& a, const ParticleSort& b) { return ParticleSort::CompareValue(a, b); });
    const bool withTemp = swapTempData && temp != nullptr;
    if (!onStack)
    {
        // Large stores: each array gathered into its order through one array's worth of scratch,
        // which walks the arrays one at a time instead of jumping between all of them per swap.
        UInt32* order = static_cast<UInt32*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(UInt32), 16));
        for (size_t p = 0; p < count; ++p)
            order[p] = entries[p].index;
        void* scratch = ORVEX_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(Vector3f), 16);
        particles.element_gather(order, scratch);
        if (withTemp)
            temp->element_gather(order, count, scratch);
        ORVEX_FREE(kMemTempAlloc, scratch);
        ORVEX_FREE(kMemTempAlloc, order);
        ORVEX_FREE(kMemTempAlloc, entries);
        return;
    }
    // Position p takes the particle that stood at entries[p].index. Each cycle of that permutation
    // is followed from its first position, one whole-particle swap per step putting the right
    // particle in place (a cycle of k positions costs k - 1 swaps).
    for (size_t i = 0; i < count; ++i)
    {
        size_t j = i;
        for (;;)
        {
            const size_t k = entries[j].index;
            entries[j].index = (UInt32)j; // final
            if (k == i || k == j)
                break;
            particles.element_swap(j, k);
            if (withTemp)
                temp->element_swap(j, k);
            j = k;
        }
    }
}
