#pragma once

// A persistent manager over files that exist only as a table: (path, local identifier) gets the
// next even instance ID, and reading an ID produces an object of the class the table gives it.
// Reads and path remaps are recorded.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class ResourceTestFiles : public PersistentManager
{
  public:
    ResourceTestFiles()
        : PersistentManager(0, 1)
    {
    }

    // No paths of its own: only the operations overridden above are used.
    int InsertFileIdentifierInternal(FileIdentifier, bool) override { return -1; }
    int InsertPathNameInternal(const std::string&, bool) override { return -1; }
    std::string PathIDToPathNameInternal(int) override { return std::string(); }
    FileIdentifier PathIDToFileIdentifierInternal(int) override { return FileIdentifier(); }

    // An object that ReadObject can produce.
    int Add(const std::string& path, int64_t fileID, int classID)
    {
        const int id = GetInstanceIDFromPathAndFileID(path, fileID);
        classes[id] = classID;
        return id;
    }

    int GetInstanceIDFromPathAndFileID(const std::string& path, SInt64 fileID) override
    {
        auto key = std::make_pair(path, fileID);
        auto found = ids.find(key);
        if (found != ids.end())
            return found->second;
        nextID += 2;
        ids[key] = nextID;
        return nextID;
    }

    Object* ReadObject(int instanceID, AwakeFromLoadMode) override
    {
        auto found = classes.find(instanceID);
        if (found == classes.end())
            return nullptr;
        reads.push_back(instanceID);
        return Object::Produce(found->second, instanceID, kMemBaseObject, kObjectCreationNormal);
    }

    int GetSerializedClassID(int instanceID) override
    {
        auto found = classes.find(instanceID);
        return found != classes.end() ? found->second : -1;
    }

    void SetPathRemap(const std::string& path, const std::string& absolutePath) override
    {
        remaps.push_back(std::make_pair(path, absolutePath));
    }

    std::map<std::pair<std::string, int64_t>, int> ids;
    std::map<int, int> classes; // instance ID -> class ID of the stored object
    std::vector<int> reads;
    std::vector<std::pair<std::string, std::string>> remaps;
    int nextID = 0;
};
