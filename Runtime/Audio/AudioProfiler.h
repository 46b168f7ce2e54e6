#pragma once

// A snapshot of the sound kit's mixing tree for a profiler: one 64-byte record per channel group
// and per playing voice, names gathered in one string table. Main thread.

#include "Runtime/Utilities/Types.h"

#include <vector>

namespace FMOD
{
class ChannelGroup;
}

// Little-endian 32-bit fields, 64 bytes.
struct AudioProfilerInfo
{
    SInt32 assetInstanceId;
    SInt32 objectInstanceId;
    SInt32 assetNameOffset;
    SInt32 objectNameOffset;
    UInt32 parentId;
    UInt32 uniqueId;
    UInt32 flags;
    SInt32 clipValue;
    float distanceToListener;
    float volume;
    float audibility;
    float minDistance;
    float maxDistance;
    float time;
    float duration;
    float frequency; // the pitch for a group
};
static_assert(sizeof(AudioProfilerInfo) == 64, "profiler records are 64 bytes");

class AudioProfiler
{
  public:
    struct Context
    {
        std::vector<AudioProfilerInfo>* infos;
        std::vector<char>* names;
        float listener[3];
        // Identifiers count up within one capture: addresses cut to 32 bits may collide.
        UInt32 nextId;
    };

    // Empties and refills both arrays for the current frame. The names start with "" at 0 and
    // "UNKNOWN" at 1 and end padded with zeros to a multiple of 4 bytes.
    static void CaptureFrame(std::vector<AudioProfilerInfo>& infos, std::vector<char>& names);
    // Records the group and everything below it; the channel records written.
    static int CaptureChannelGroup(FMOD::ChannelGroup* group, Context& context, UInt32 parentId);
};
