/*
 * Keeps a table from lower-case path to assets and a list of records saying what each asset
 * depends on. Reading the data sorts the records by instance ID, which the binary search in
 * FindDependency relies on. PreloadDependencies walks the graph those records form twice, first
 * loading scripts and then everything, with an explicit stack instead of recursion.
 */
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>
#include <set>

namespace
{
bool DependencyLess(const ResourceManager::Dependency& a, const ResourceManager::Dependency& b)
{
    // Sorting and searching must share this order.
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(ResourceManager, "ResourceManager", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(ResourceManager, kResourceManager)

void RegisterClass_ResourceManager()
{
    RegisterInitializeClassCallback(ResourceManager::GetClassIDStatic(), ResourceManager::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

ResourceManager::~ResourceManager() {}

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    // The global-game-manager part has no fields.
    Object::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    // The search needs sorted records. Code that changes them through GetDependentAssets has to
    // call SortDependentAssets itself before the next lookup.
    if (transfer.IsReading())
        SortDependentAssets();
}

#define ORVEX_RESOURCEMANAGER_REDIRECT(TransferType)                                                         \
    void ResourceManager::VirtualRedirectTransfer(TransferType& transfer)                                    \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_RESOURCEMANAGER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_RESOURCEMANAGER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_RESOURCEMANAGER_REDIRECT(RemapPPtrTransfer)
ORVEX_RESOURCEMANAGER_REDIRECT(ProxyTransfer)
ORVEX_RESOURCEMANAGER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_RESOURCEMANAGER_REDIRECT(SafeBinaryRead)
ORVEX_RESOURCEMANAGER_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_RESOURCEMANAGER_REDIRECT

void ResourceManager::SortDependentAssets()
{
    // Stable, so records with equal IDs keep their stored order and the search finds the first of
    // them.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyLess);
}

ResourceManager::range ResourceManager::GetPathRange(const std::string& path)
{
    // "Textures/Wood" is looked up as "textures/wood"; bytes outside A to Z stay as they are.
    // Stored keys are not folded, so one with capitals could not be found here.
    std::string key = path;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    // An unknown path gives an empty range, with both iterators equal.
    return m_Container.equal_range(key);
}

ResourceManager::range ResourceManager::GetAll()
{
    return range(m_Container.begin(), m_Container.end());
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    // The whole first pass ends before the second starts, so scripts are in before anything that
    // uses them is read.
    VisitDependencies(instanceID, true);
    VisitDependencies(instanceID, false);
}

const ResourceManager::Dependency* ResourceManager::FindDependency(int instanceID) const
{
    Dependency key;
    key.m_Object = PPtr<Object>(instanceID);
    auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, DependencyLess);
    // The search stops at the first ID not below the wanted one: among 4 and 9, looking for 7
    // lands on 9, which must count as not found.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*found;
}

void ResourceManager::VisitDependencies(int rootInstanceID, bool scriptsOnly)
{
    // Depth first, each dependency loaded before its own are visited. An explicit stack, since
    // stored graphs can be as deep as they like; each frame keeps a copy of its list because
    // loading may run code that changes the records.
    struct Frame
    {
        std::vector<PPtr<Object>> dependencies;
        size_t next;
    };
    std::set<int> visited;
    std::vector<Frame> stack;
    // Pushes an asset's list the first time it is met, so cycles end and shared branches are
    // walked once. An ID without a record is not remembered and is looked up again when met again.
    auto enter = [&](int instanceID)
    {
        if (!visited.insert(instanceID).second)
            return;
        if (const Dependency* record = FindDependency(instanceID))
            stack.push_back(Frame{record->m_Dependencies, 0});
        else
            visited.erase(instanceID);
    };
    IPersistentManager* manager = GetPersistentManagerPtr();
    enter(rootInstanceID);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next == frame.dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // The index moves on before anything is loaded or entered, so the walk resumes at the next
        // entry when this frame is on top again.
        const PPtr<Object> dependency = frame.dependencies[frame.next++];
        // The script pass still walks through other assets to reach scripts below them, but does
        // not load them. Without a persistent manager it loads nothing.
        if (!scriptsOnly ||
            (manager != nullptr && manager->GetSerializedClassID(dependency.GetInstanceID()) == kMonoScriptClassID))
        {
            // The conversion to a pointer is what loads the object; the result itself is not
            // needed.
            Object* loaded = dependency;
            (void)loaded; // one that cannot be loaded is skipped
        }
        // If A needs B and C, and B needs D, the order is B, D, C. Entering may grow the stack and
        // move its frames, so the frame reference must not be used after this call.
        enter(dependency.GetInstanceID());
    }
}
