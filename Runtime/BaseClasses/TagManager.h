#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/LabelledSTLAllocator.h"
#include "Runtime/Utilities/Types.h"

#include <map>
#include <string>
#include <vector>

typedef std::string OrvexStr;

enum
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kNumLayers = 32,
    kFirstUserLayer = 8,
};

// Names the tags, the 32 layers and the sorting layers that game objects and renderers refer to
// by number. Built-in tags and layers are always there; the game's own come from its stored
// settings. Main thread only.
class TagManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, 78)

    struct SortingLayerEntry
    {
        OrvexStr name;
        UInt32 uniqueID;

        static const char* GetTypeString() { return "SortingLayerEntry"; }
        // "name" then "uniqueID", each entry aligned to 4 bytes.
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "name");
            transfer.Transfer(uniqueID, "uniqueID");
            transfer.Align();
        }
    };

    typedef std::map<std::string, unsigned, std::less<std::string>,
                     labelled_stl_allocator<std::pair<const std::string, unsigned>, kMemResourceId>>
        StringToTagMap;
    typedef std::map<unsigned, std::string, std::less<unsigned>,
                     labelled_stl_allocator<std::pair<const unsigned, std::string>, kMemResourceId>>
        TagToStringMap;
    typedef std::map<std::string, int, std::less<std::string>,
                     labelled_stl_allocator<std::pair<const std::string, int>, kMemResourceId>>
        StringToLayerMap;

    TagManager(MemLabelId label, ObjectCreationMode mode);
    ~TagManager() override;

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // Does nothing.
    virtual void Update() {}

    // Version 2: "tags" (user tags 20000 to 30000), "layers" (32 names), "m_SortingLayers".
    // Version 1 stores 32 fields "Builtin Layer %d" / "User Layer %d" instead of "layers".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // Frees the maps and empties the layer names.
    void ThreadedCleanup();

    // -1 when no tag has the name.
    int StringToTag(const std::string& name) const;
    // Empty when the number has no name.
    const std::string& TagToString(unsigned tag) const;
    // -1 when no layer has the name.
    int StringToLayer(const std::string& name) const;
    // Layers of 32 and above are logged as an error and give the empty name.
    const std::string& LayerToString(unsigned layer) const;
    // Every tag with a non-empty name.
    std::map<unsigned, std::string> GetTags() const;

    // The first registration of a name or number wins; repeats are logged as information.
    void RegisterTag(unsigned tag, const std::string& name);
    void RegisterLayer(unsigned layer, const std::string& name);
    // Back to the built-in tags and layers and the single default sorting layer.
    void RegisterDefaultTagsAndLayerMasks();

    // Sorting layers: a layer's value is its position minus the default layer's position.
    int GetSortingLayerCount() const { return (int)m_SortingLayers.size(); }
    // Empty outside 0 to count - 1.
    OrvexStr GetSortingLayerName(int index) const;
    // index must be valid.
    UInt32 GetSortingLayerUniqueID(int index) const;
    // "Default" for 0, "<unknown layer>" for an ID no entry has.
    OrvexStr GetSortingLayerNameFromUniqueID(int id) const;
    // 0 for an empty or unknown name.
    int GetSortingLayerUniqueIDFromName(const OrvexStr& name) const;
    // 0 when the position does not exist.
    int GetSortingLayerUniqueIDFromValue(int value) const;
    // value + default index when that position exists, else 0.
    int GetSortingLayerIndexFromValue(int value) const;
    // 0 for 0 and for an unknown ID.
    int GetSortingLayerValueFromUniqueID(int id) const;
    // 0 for an empty or unknown name.
    int GetSortingLayerValueFromName(const OrvexStr& name) const;
    bool IsSortingLayerUniqueIDValid(int id) const;
    // Puts "Default" (ID 0) at the front when no entry has ID 0.
    void AddDefaultLayerIfNeeded();
    void FindDefaultLayerIndex();

    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }

  private:
    // Registers the user tags (from 20000, empty names skipped) and user layers read back.
    void RegisterStoredTagsAndLayers(const std::vector<std::string>& tags,
                                     const std::vector<std::string>& layers);

    StringToTagMap m_StringToTag;
    TagToStringMap m_TagToString;
    std::string m_LayerNames[kNumLayers]; // empty for an unnamed layer
    StringToLayerMap m_StringToLayer;
    std::vector<SortingLayerEntry> m_SortingLayers; // in sorting order
    int m_DefaultSortingLayerIndex;
};

TagManager& GetTagManager();
TagManager* GetTagManagerPtr();

void RegisterClass_TagManager();
