#pragma once

// Managed float arrays reused by the script audio paths: one for script filters (DSP blocks) and one
// for script-fed clips (PCM reads), each pinned and created once; a block rewrites the array's
// length field instead of allocating. Each array has its mutex; a block larger than an array's
// capacity grows it under both mutexes.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>

class AudioClip;

class AudioScriptBufferManager
{
  public:
    AudioScriptBufferManager(unsigned dspBufferLength, int channels);
    ~AudioScriptBufferManager();

    void Init();
    void Cleanup();
    void DidReloadDomain();
    // The array with its length set to count (grown when count exceeds its capacity); returns the
    // length it had. The caller holds the matching mutex.
    size_t GetDSPFilterArray(size_t count, MonoArray*& array);
    size_t GetPCMReadArray(size_t count, MonoArray*& array);

    Mutex m_DSPFilterArrayMutex;
    Mutex m_PCMReadArrayMutex;
    size_t m_PCMReadArrayOrigLength = 4096;
    size_t m_DSPFilterArrayOrigLength;

  private:
    MonoArray* m_PCMReadArray = nullptr;
    unsigned m_PCMReadArrayGCHandle = 0;
    MonoArray* m_DSPFilterArray = nullptr;
    unsigned m_DSPFilterArrayGCHandle = 0;
};

// The float elements of a managed array and its length field, for arrays we own.
float* AudioScriptArrayElements(MonoArray* array);
void SetAudioScriptArrayLength(MonoArray* array, size_t length);

// Script-fed clips: the managed reader and position methods of the clip's wrapper, and their calls
// from the kit's threads.
void AudioScriptCallbacksForClip(AudioClip& clip, MonoDomain*& domain, MonoMethod*& reader, MonoMethod*& position);
void RunScriptPCMRead(AudioClip& clip, float* data, size_t count);
void RunScriptPCMSetPosition(AudioClip& clip, int position);
