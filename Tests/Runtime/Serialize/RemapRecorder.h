#pragma once

// A remapper for reference-remapping tests: maps the instance IDs it is given and records every
// reference it is asked about, with the meta flags of its field.

#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

#include <map>
#include <utility>
#include <vector>

class RemapRecorder : public InstanceIDRemapFunctor
{
  public:
    typedef std::pair<int, int> Visit; // (old instance ID, meta flags)

    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        visits.push_back(Visit(oldInstanceID, (int)metaFlags));
        std::map<int, int>::const_iterator it = mapping.find(oldInstanceID);
        return it != mapping.end() ? it->second : oldInstanceID;
    }

    std::map<int, int> mapping; // IDs not listed stay
    std::vector<Visit> visits;
};

// Runs one remapping pass over an object.
inline std::vector<RemapRecorder::Visit> Remap(Object& object, const std::map<int, int>& mapping,
                                               bool readPPtrs, int flags = 0)
{
    RemapRecorder recorder;
    recorder.mapping = mapping;
    RemapPPtrTransfer remap(flags, readPPtrs);
    remap.SetGenerateIDFunctor(&recorder);
    object.VirtualRedirectTransfer(remap);
    return recorder.visits;
}
