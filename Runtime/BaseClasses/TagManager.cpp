/*
 * Keeps the two-way tables between names and numbers for tags and layers, plus an ordered list of
 * sorting layers. Reading stored settings first resets everything to the built-in names, then
 * registers the user tags and layers on top, and finally makes sure a sorting layer with ID 0
 * exists and records its position. That position is the zero point for sorting values, so it must
 * be found again whenever the list changes. Lookups do not alter the tables; failed ones return
 * -1, 0 or a placeholder name, depending on the method.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
// The lookups return references, so a miss needs a string that outlives the call.
const std::string kEmptyName;

struct BuiltinName
{
    // A tag number in the first table, a layer index in the second.
    unsigned number;
    const char* name;
};
// In registration order.
const BuiltinName kBuiltinTags[] = {
    {kUntagged, "Untagged"},        {kRespawnTag, "Respawn"},       {kFinishTag, "Finish"},
    {kEditorOnlyTag, "EditorOnly"}, {kMainCameraTag, "MainCamera"}, {kGameControllerTag, "GameController"},
    {kPlayerTag, "Player"},
};
// Layers 3, 6 and 7 have no built-in name and stay unnamed after a load too, because only layers
// from 8 up are taken from stored data.
const BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(TagManager, "TagManager", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(TagManager, kTagManager)

void RegisterClass_TagManager()
{
    RegisterInitializeClassCallback(TagManager::GetClassIDStatic(), TagManager::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_DefaultSortingLayerIndex(0)
{
}

TagManager::~TagManager() {}

void TagManager::ThreadedCleanup()
{
    // Swapping with an empty temporary moves the contents into it, and they are freed at the end
    // of the statement. The built-in names go as well, so lookups miss until the defaults are
    // registered again.
    StringToTagMap().swap(m_StringToTag);
    TagToStringMap().swap(m_TagToString);
    StringToLayerMap().swap(m_StringToLayer);
    for (int i = 0; i < kNumLayers; ++i)
        m_LayerNames[i].clear();
}

template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    // The global-game-manager part has no fields.
    transfer.SetVersion(2);

    std::vector<std::string> tags;
    std::vector<std::string> layers;
    if (transfer.IsWriting())
    {
        // The map is ordered by number, so this walks exactly the range 20000 to 30000 and leaves
        // out the built-in tags. Only the names are stored, so their order is what gives them
        // numbers again on reading.
        for (TagToStringMap::const_iterator it = m_TagToString.lower_bound(kFirstUserTag);
             it != m_TagToString.end() && it->first <= kLastUserTag; ++it)
            tags.push_back(it->second);
        layers.assign(m_LayerNames, m_LayerNames + kNumLayers);
    }

    transfer.Transfer(tags, "tags", 0x800);
    if (transfer.IsOldVersion(1))
    {
        // The elements must exist before the loop reads into them by index.
        layers.resize(kNumLayers);
        for (int i = 0; i < kNumLayers; ++i)
        {
            char name[64];
            // The field names are part of the old format and must match exactly: index 7 gives
            // "Builtin Layer 7" and index 8 gives "User Layer 8".
            snprintf(name, sizeof(name), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
            transfer.Transfer(layers[(size_t)i], name);
        }
    }
    else
    {
        transfer.Transfer(layers, "layers", 0x800);
    }
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");

    if (transfer.IsReading())
    {
        // The order of these three calls matters. Adding the default layer inserts at the front
        // and shifts every position, so its index can be found only afterwards.
        RegisterStoredTagsAndLayers(tags, layers);
        AddDefaultLayerIfNeeded();
        FindDefaultLayerIndex();
    }
}

void TagManager::RegisterStoredTagsAndLayers(const std::vector<std::string>& tags,
                                             const std::vector<std::string>& layers)
{
    // The sorting layers were read into the list already; only tags and layers start over.
    std::vector<SortingLayerEntry> sortingLayers;
    // The reset below clears the sorting layers, so the list just read is set aside and swapped
    // back afterwards.
    sortingLayers.swap(m_SortingLayers);
    RegisterDefaultTagsAndLayerMasks();
    m_SortingLayers.swap(sortingLayers);

    // Numbers are given out consecutively to the non-empty names: the stored list "A", "", "B"
    // makes A 20000 and B 20001.
    unsigned next = kFirstUserTag;
    for (size_t i = 0; i < tags.size(); ++i)
        if (!tags[i].empty())
            RegisterTag(next++, tags[i]);
    // A shorter stored list leaves the missing user layers unnamed; extra entries are ignored.
    for (size_t i = kFirstUserLayer; i < layers.size() && i < (size_t)kNumLayers; ++i)
        RegisterLayer((unsigned)i, layers[i]);
}

#define ORVEX_TAGMANAGER_REDIRECT(TransferType)                                                              \
    void TagManager::VirtualRedirectTransfer(TransferType& transfer)                                         \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_TAGMANAGER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TAGMANAGER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TAGMANAGER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TAGMANAGER_REDIRECT(SafeBinaryRead)
ORVEX_TAGMANAGER_REDIRECT(ProxyTransfer)
#undef ORVEX_TAGMANAGER_REDIRECT

int TagManager::StringToTag(const std::string& name) const
{
    StringToTagMap::const_iterator it = m_StringToTag.find(name);
    return it == m_StringToTag.end() ? -1 : (int)it->second;
}

const std::string& TagManager::TagToString(unsigned tag) const
{
    // The result refers to the string inside the map, so it is valid only until the tags are reset
    // or cleaned up.
    TagToStringMap::const_iterator it = m_TagToString.find(tag);
    return it == m_TagToString.end() ? kEmptyName : it->second;
}

int TagManager::StringToLayer(const std::string& name) const
{
    StringToLayerMap::const_iterator it = m_StringToLayer.find(name);
    return it == m_StringToLayer.end() ? -1 : it->second;
}

const std::string& TagManager::LayerToString(unsigned layer) const
{
    // The parameter is unsigned, so a negative number converted by the caller becomes very large
    // and is caught here too.
    if (layer >= (unsigned)kNumLayers)
    {
        ErrorString("Layer index out of bounds");
        return kEmptyName;
    }
    return m_LayerNames[layer];
}

std::map<unsigned, std::string> TagManager::GetTags() const
{
    // The member map uses a labelled allocator and is a different type, so the entries are copied
    // one by one into a standard map.
    std::map<unsigned, std::string> tags;
    for (TagToStringMap::const_iterator it = m_TagToString.begin(); it != m_TagToString.end(); ++it)
        if (!it->second.empty())
            tags.insert(*it);
    return tags;
}

void TagManager::RegisterTag(unsigned tag, const std::string& name)
{
    // The two directions are filled independently. If the name is new but the number is taken, the
    // name still maps to the number, while the number keeps its earlier name.
    if (!m_StringToTag.insert(std::make_pair(name, tag)).second && !name.empty())
        DebugStringToFile("Default GameObject Tag: " + name + " already registered", 0, __FILE__, __LINE__,
                          kLogModeLog, GetInstanceID());
    if (!m_TagToString.insert(std::make_pair(tag, name)).second)
        DebugStringToFile("Default GameObject Tag for name: " + name + " already registered", 0, __FILE__,
                          __LINE__, kLogModeLog, GetInstanceID());
}

void TagManager::RegisterLayer(unsigned layer, const std::string& name)
{
    if (layer >= (unsigned)kNumLayers)
    {
        AssertString("TagManager::RegisterLayer: layer out of range");
        return;
    }
    if (!m_StringToLayer.insert(std::make_pair(name, (int)layer)).second && !name.empty())
        DebugStringToFile("Default GameObject BitMask: " + name + " already registered", 0, __FILE__,
                          __LINE__, kLogModeLog, GetInstanceID());
    // An empty string marks a free slot, so a layer that already has a name keeps it.
    if (m_LayerNames[layer].empty())
        m_LayerNames[layer] = name;
    else
        DebugStringToFile("Default GameObject BitMask for name: " + name + " already registered", 0, __FILE__,
                          __LINE__, kLogModeLog, GetInstanceID());
}

void TagManager::RegisterDefaultTagsAndLayerMasks()
{
    // Everything has to be emptied before the built-in names are registered, because an existing
    // entry would win over them.
    m_StringToTag.clear();
    m_TagToString.clear();
    m_StringToLayer.clear();
    for (int i = 0; i < kNumLayers; ++i)
        m_LayerNames[i].clear();

    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerIndex = 0;

    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.number, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.number, layer.name);
}

OrvexStr TagManager::GetSortingLayerName(int index) const
{
    if (index < 0 || index >= GetSortingLayerCount())
        return OrvexStr();
    return m_SortingLayers[(size_t)index].name;
}

UInt32 TagManager::GetSortingLayerUniqueID(int index) const
{
    if (index < 0 || index >= GetSortingLayerCount())
    {
        AssertString("TagManager::GetSortingLayerUniqueID: index out of range");
        return 0;
    }
    return m_SortingLayers[(size_t)index].uniqueID;
}

OrvexStr TagManager::GetSortingLayerNameFromUniqueID(int id) const
{
    // ID 0 is answered without a search, so the result is "Default" even if the stored entry with
    // ID 0 has another name.
    if (id == 0)
        return "Default";
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == (UInt32)id)
            return entry.name;
    return "<unknown layer>";
}

int TagManager::GetSortingLayerUniqueIDFromName(const OrvexStr& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.name == name)
            return (int)entry.uniqueID;
    // 0 is also the default layer's ID, so an unknown name resolves to the default layer.
    return 0;
}

int TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    // With the layers Back, Default and Front the default index is 1: value -1 gives position 0
    // (Back), value 1 gives position 2 (Front), and value 2 gives position 3, which does not
    // exist.
    const int index = value + m_DefaultSortingLayerIndex;
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return (int)m_SortingLayers[(size_t)index].uniqueID;
}

int TagManager::GetSortingLayerIndexFromValue(int value) const
{
    const int index = value + m_DefaultSortingLayerIndex;
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return index;
}

int TagManager::GetSortingLayerValueFromUniqueID(int id) const
{
    if (id == 0)
        return 0;
    for (int i = 0; i < GetSortingLayerCount(); ++i)
        if (m_SortingLayers[(size_t)i].uniqueID == (UInt32)id)
            return i - m_DefaultSortingLayerIndex;
    return 0;
}

int TagManager::GetSortingLayerValueFromName(const OrvexStr& name) const
{
    if (name.empty())
        return 0;
    // If several layers share a name, the first in sorting order is used.
    for (int i = 0; i < GetSortingLayerCount(); ++i)
        if (m_SortingLayers[(size_t)i].name == name)
            return i - m_DefaultSortingLayerIndex;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(int id) const
{
    // The default layer counts as valid without looking at the list.
    if (id == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == (UInt32)id)
            return true;
    return false;
}

void TagManager::AddDefaultLayerIfNeeded()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == 0)
            return;
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    // The front position puts the added default before every stored layer, so those layers all get
    // positive values.
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
}

void TagManager::FindDefaultLayerIndex()
{
    // 0 remains the answer if no entry has ID 0; with several such entries the first one counts.
    m_DefaultSortingLayerIndex = 0;
    for (int i = 0; i < GetSortingLayerCount(); ++i)
        if (m_SortingLayers[(size_t)i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = i;
            return;
        }
}
