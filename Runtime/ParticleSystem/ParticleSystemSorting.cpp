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
    std::sort(entries, entries + count, &ParticleSort::CompareValue);
    // entry[j].key becomes where the particle now at j must go.
    for (size_t p = 0; p < count; ++p)
        entries[entries[p].index].key = (SInt32)p;
    const bool withTemp = swapTempData && temp != nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        // Each swap puts the particle at i into its final place d.
        while ((size_t)entries[i].key != i)
        {
            const size_t d = (size_t)entries[i].key;
            particles.element_swap(i, d);
            if (withTemp)
                temp->element_swap(i, d);
            std::swap(entries[i], entries[d]);
            entries[d].key = (SInt32)d;
        }
    }
    if (!onStack)
        ORVEX_FREE(kMemTempAlloc, entries);
}
