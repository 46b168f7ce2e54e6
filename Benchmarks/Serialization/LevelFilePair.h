#pragma once

// Writes a level and its shared-assets file with the engine's own writer: the assets first, then
// the scene's objects, numbered in one run so that the level's references reach the shared file.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <string>
#include <vector>

inline bool WriteLevelFilePair(const std::string& folder, const std::string& level, const std::string& sharedAssets,
                               const std::vector<Object*>& assets, const std::vector<Object*>& scene)
{
    SerializedFileBuildMap map;
    SInt64 localID = 0;
    for (Object* object : assets)
        map.Add(object->GetInstanceID(), sharedAssets, ++localID);
    for (Object* object : scene)
        map.Add(object->GetInstanceID(), level, ++localID);
    // The builders take the whole map, so they come after every object is placed.
    const SerializedFileBuildOptions options;
    SerializedFileBuilder sharedFile(sharedAssets, options, &map);
    SerializedFileBuilder levelFile(level, options, &map);
    localID = 0;
    for (Object* object : assets)
        sharedFile.AddObject(*object, ++localID);
    for (Object* object : scene)
        levelFile.AddObject(*object, ++localID);
    return sharedFile.WriteToFile(AppendPathName(folder, sharedAssets)) &&
           levelFile.WriteToFile(AppendPathName(folder, level));
}
