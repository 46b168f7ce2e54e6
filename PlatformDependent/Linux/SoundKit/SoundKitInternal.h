#pragma once

// What the kit's own files share: its heap, pointer arrays, the test seam and the mix lock.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace FMOD
{
// The program's memory hooks once installed, else malloc; blocks are 16-byte aligned.
void* KitAlloc(size_t size, unsigned type);
void KitFree(void* block);
// The test seam's answer for a named call (0 lets it run).
Result Injected(const char* call);

#define ORVEX_KIT_INJECT(call)                                                                               \
    if (const Result injected = Injected(call))                                                              \
        return injected;

template <class T, class... Args> T* KitNew(Args&&... args)
{
    void* memory = KitAlloc(sizeof(T), kMemoryNormal);
    return memory != nullptr ? new (memory) T(args...) : nullptr;
}

template <class T> void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object);
}

// Appends to a kit-allocated array of pointers.
template <class T> bool Append(T**& array, int& count, int& capacity, T* value)
{
    if (count == capacity)
    {
        const int grown = capacity == 0 ? 4 : capacity * 2;
        T** bigger = static_cast<T**>(KitAlloc(sizeof(T*) * size_t(grown), kMemoryNormal));
        if (bigger == nullptr)
            return false;
        std::copy(array, array + count, bigger);
        KitFree(array);
        array = bigger;
        capacity = grown;
    }
    array[count++] = value;
    return true;
}

template <class T> void RemoveAt(T** array, int& count, int index)
{
    std::copy(array + index + 1, array + count, array + index);
    --count;
}

struct ScopedMix
{
    explicit ScopedMix(System* system)
        : m_System(system)
    {
        m_System->LockMix();
    }
    ~ScopedMix() { m_System->UnlockMix(); }
    System* m_System;
};

// Decodes a sound's bytes (a file's or memory's) into the sound: a bank, WAV, Ogg Vorbis, MPEG, a
// tracker module, or raw PCM of the record's format. 25 when no reader accepts them.
Result DecodeSoundBytes(Sound& sound, const unsigned char* bytes, size_t size, const CreateSoundExInfo* exinfo);
// Bytes per sample of a stored format (0 for coded ones).
int BytesPerSample(int format);
} // namespace FMOD
