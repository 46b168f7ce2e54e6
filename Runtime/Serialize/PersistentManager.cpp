/*
 * Turns pairs of file index and local ID into instance IDs and back, opens serialized files on
 * demand and reads their objects in two stages. A read first produces an unregistered object and
 * keeps it in the activation queue; later the queue is emptied and its objects are registered
 * under their instance IDs and woken. m_Mutex guards the files and identity maps,
 * m_IntegrationMutex the queue; nested calls take both again, and m_Mutex comes first where both
 * are held. Objects brought in by references are queued unread and read in a later pass, so reads
 * do not nest.
 */
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDToObjectPtrHashMap.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <climits>

namespace
{
const size_t kCacheBlockSize = 7168;
PersistentManager::BindScriptComponentFunc* s_BindScriptComponent = nullptr;
const int kFirstSceneInstanceID = 10000;

// Scoped form of the object-creation lock; the loading paths hold it while they look an instance
// ID up with Object::IDToPointer.
struct InstanceIDMapGuard
{
    InstanceIDMapGuard() { LockObjectCreation(); }
    ~InstanceIDMapGuard() { UnlockObjectCreation(); }
};

// The order of m_PathRemap, without regard to case. Insertion and lookup must share it, or the
// binary searches miss entries.
bool RemapLess(const std::pair<std::string, std::string>& entry, const std::string& path)
{
    return StrICmp(entry.first.c_str(), path.c_str()) < 0;
}

bool IsBuiltinResourcesPath(const std::string& path)
{
    return StrICmp(path.c_str(), "library/orvex default resources") == 0 ||
           StrICmp(path.c_str(), "library/orvex editor resources") == 0;
}

// Paths named inside files are outside data: only what a built game names is followed.
bool IsAcceptedExternalPath(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsBuiltinResourcesPath(path) || StrICmp(path.c_str(), "resources/orvex_builtin_extra") == 0)
        return true;
    // Tested before the colon rule below, which would refuse the prefix itself. Here two dots
    // anywhere refuse the path: "archive:/a..b" is refused, while the plain relative name "a..b"
    // passes.
    if (path.compare(0, 9, "archive:/") == 0)
        return path.find("..") == std::string::npos;
    if (path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    // No component may climb out of the data folder.
    size_t start = 0;
    // The bound is inclusive, so the empty part after a trailing separator is compared too;
    // compare accepts a start equal to the size. For "data/../x" the parts are "data" (0 to 4) and
    // then ".." (5 to 7), which ends the walk with false.
    while (start <= path.size())
    {
        size_t stop = path.find_first_of("/\\", start);
        if (stop == std::string::npos)
            stop = path.size();
        if (path.compare(start, stop - start, "..") == 0)
            return false;
        start = stop + 1;
    }
    return true;
}
} // namespace

// Loads queue runs of consecutive even instance IDs (a scene's block is base + 2 x local ID): half the
// ID keeps such a run in neighbouring buckets, so a whole-file read walks the table in order rather
// than missing the cache on every object.
struct ActivationQueueHash
{
    // IDs 10008 and 10010 give 5004 and 5005, so neighbours in a file stay neighbours in the
    // table.
    size_t operator()(int key) const { return (size_t)((unsigned)key >> 1); }
};

// The objects produced but not yet registered, by instance ID. Pointers returned by Find are good
// until the next insertion, which may move the entries; callers copy the object pointer out before
// they read.
struct PersistentManager::ActivationQueue
{
    google::dense_hash_map<int, ThreadedAwakeData, ActivationQueueHash> entries;
    ActivationQueue()
        : entries(15)
    {
        // The dense table must have its empty key before the first insertion and its deleted key
        // before the first erase. Neither value can serve as the ID of a queued object.
        entries.set_empty_key(kInstanceIDMapEmptyKey);
        entries.set_deleted_key(kInstanceIDMapDeletedKey);
    }
    ThreadedAwakeData* Find(int instanceID)
    {
        google::dense_hash_map<int, ThreadedAwakeData, ActivationQueueHash>::iterator it =
            entries.find(instanceID);
        return it != entries.end() ? &it->second : nullptr;
    }
};

// ---------------------------------------------------------------------------------------------
// Life

PersistentManager::PersistentManager(int options, int cacheCount)
    : m_HighestMappedInstanceID(0)
    , m_PreallocatedBase(0)
    , m_PreallocatedEnd(0)
    , m_PreallocatedFileIndex(-1)
    , m_AbortLoading(false)
    , m_CacheCount(cacheCount)
    , m_ActivationQueue(ORVEX_NEW(ActivationQueue, kMemSerialization)())
{
    // -1 means that no file is being read or written. ReadObject relies on it to recognise a load
    // requested from inside another read.
    m_ActiveNameSpace[kReadNameSpace] = -1;
    m_ActiveNameSpace[kWriteNameSpace] = -1;
    SetPersistentManager(this);
    InitializeStdConverters();
}

PersistentManager::~PersistentManager()
{
    m_Mutex.Lock();
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        ReleaseStream((int)i);
        ORVEX_DELETE(m_Streams[i].destroyedObjects, kMemSerialization);
    }
    m_SerializedToInstanceID.clear();
    m_InstanceIDToSerialized.clear();
    CleanupStdConverters();
    m_Mutex.Unlock();
    ORVEX_DELETE(m_ActivationQueue, kMemSerialization);
    // Cleared only while it still names this manager, so one installed later is left in place.
    if (GetPersistentManagerPtr() == this)
        SetPersistentManager(nullptr);
}

void CleanupPersistentManager()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    ORVEX_DELETE(manager, kMemManager);
    SetPersistentManager(nullptr);
    CleanupAsyncReadManager();
}

// The four arrays are indexed by the same file index and must grow together.
// InsertPathNameInternal calls this once for every index it hands out.
void PersistentManager::AddStream()
{
    m_Streams.push_back(StreamNameSpace());
    m_GlobalToLocalNameSpace.push_back(std::map<int, int>());
    m_LocalToGlobalNameSpace.push_back(std::map<int, int>());
    m_OpenedAsStream.push_back(false);
}

void PersistentManager::Lock()
{
    m_Mutex.Lock();
}

void PersistentManager::Unlock()
{
    m_Mutex.Unlock();
}

// ---------------------------------------------------------------------------------------------
// Identity

int PersistentManager::AssignInstanceID(const SerializedObjectIdentifier& identifier)
{
    // A file index of -1 names no file and gives 0, the null instance ID.
    if (identifier.serializedFileIndex == -1)
        return 0;
    // Inside an open range the ID follows the local ID; local IDs outside the range's span take
    // ordinary IDs, which lie above the range.
    if (identifier.serializedFileIndex == m_PreallocatedFileIndex && identifier.localIdentifierInFile >= 1 &&
        identifier.localIdentifierInFile <= (SInt64)(m_PreallocatedEnd - m_PreallocatedBase) / 2)
        return m_PreallocatedBase + 2 * (int)identifier.localIdentifierInFile;
    // The first request fixes an ID and later ones find it here, so equal identifiers share one ID
    // until MakeObjectUnpersistent or RemoveObjectsFromPath drops the pair.
    std::map<SerializedObjectIdentifier, int>::iterator found = m_SerializedToInstanceID.find(identifier);
    if (found != m_SerializedToInstanceID.end())
        return found->second;
    // IDs are never handed out twice: once the space is used up, nothing more is mapped.
    if (m_HighestMappedInstanceID > INT_MAX - 2)
    {
        ErrorString("The instance ID space of serialized objects is used up.");
        return 0;
    }
    // Ordinary IDs are even and rise: starting from 0, the first two objects get 2 and 4. The last
    // that can be given is 2147483646. Both maps must receive the pair, since this method searches
    // one and ResolveInstanceID the other.
    m_HighestMappedInstanceID += 2;
    m_SerializedToInstanceID.insert(std::make_pair(identifier, m_HighestMappedInstanceID));
    m_InstanceIDToSerialized.insert(std::make_pair(m_HighestMappedInstanceID, identifier));
    return m_HighestMappedInstanceID;
}

bool PersistentManager::IsInPreallocatedRange(int instanceID) const
{
    return m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedBase &&
           instanceID <= m_PreallocatedEnd;
}

bool PersistentManager::ResolveInstanceID(int instanceID, SerializedObjectIdentifier& out)
{
    // IDs of an open range are in neither map and are computed back instead: with a base of 10002,
    // ID 10008 gives (10008 - 10002) / 2 = local ID 3. Once the range is closed they no longer
    // resolve.
    if (IsInPreallocatedRange(instanceID))
    {
        out = SerializedObjectIdentifier(m_PreallocatedFileIndex,
                                         (SInt64)((instanceID - m_PreallocatedBase) / 2));
        return true;
    }
    std::map<int, SerializedObjectIdentifier>::const_iterator it = m_InstanceIDToSerialized.find(instanceID);
    if (it == m_InstanceIDToSerialized.end())
    {
        out = SerializedObjectIdentifier();
        return false;
    }
    out = it->second;
    return true;
}

int PersistentManager::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    AutoLock lock(m_Mutex);
    return AssignInstanceID(identifier);
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(int instanceID,
                                                               SerializedObjectIdentifier& out)
{
    AutoLock lock(m_Mutex);
    return ResolveInstanceID(instanceID, out);
}

// Returns 0 for an ID without a mapping, the same value that marks a null reference in a file.
SInt64 PersistentManager::GetLocalFileID(int instanceID)
{
    SerializedObjectIdentifier identifier;
    return InstanceIDToSerializedObjectIdentifier(instanceID, identifier) ? identifier.localIdentifierInFile
                                                                          : 0;
}

std::string PersistentManager::GetPathName(int instanceID)
{
    AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!ResolveInstanceID(instanceID, identifier))
        return std::string();
    return PathIDToPathNameInternal(identifier.serializedFileIndex);
}

// The file is not opened here, so an ID comes back even when the file holds no such object; the
// read is what fails later.
int PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, SInt64 localID)
{
    AutoLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    if (index == -1)
        return 0;
    return AssignInstanceID(SerializedObjectIdentifier(index, localID));
}

void PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(
    const LocalSerializedObjectIdentifier& identifier, int& out)
{
    // Resolves against the file now being read. With none active the index is -1, and the overload
    // below then yields 0.
    LocalSerializedObjectIdentifierToInstanceIDInternal(m_ActiveNameSpace[kReadNameSpace], identifier, out);
}

void PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(
    int fileIndex, const LocalSerializedObjectIdentifier& identifier, int& out)
{
    // Set first, so that every early return leaves a null reference. Takes no lock itself; the
    // caller must hold m_Mutex because AssignInstanceID may change the identity maps.
    out = 0;
    if (identifier.localIdentifierInFile == 0 || fileIndex < 0 || fileIndex >= (int)m_Streams.size())
        return;
    int globalIndex = fileIndex;
    // Local file index 0 is the file itself and needs no lookup; higher ones count its external
    // references from 1. One that PostLoadStreamNameSpace did not map, such as an external with a
    // refused path, gives a null reference.
    if (identifier.localSerializedFileIndex != 0)
    {
        const std::map<int, int>& localToGlobal = m_LocalToGlobalNameSpace[(size_t)fileIndex];
        std::map<int, int>::const_iterator it = localToGlobal.find(identifier.localSerializedFileIndex);
        if (it == localToGlobal.end())
            return;
        globalIndex = it->second;
    }
    out = AssignInstanceID(SerializedObjectIdentifier(globalIndex, identifier.localIdentifierInFile));
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifierInternal(
    int instanceID, LocalSerializedObjectIdentifier& out)
{
    out = LocalSerializedObjectIdentifier();
    SerializedObjectIdentifier identifier;
    const int writeIndex = m_ActiveNameSpace[kWriteNameSpace];
    if (instanceID == 0 || !ResolveInstanceID(instanceID, identifier) || writeIndex < 0 ||
        writeIndex >= (int)m_Streams.size())
        return;
    // A file that the written one already refers to keeps its local index, so its external list
    // does not grow for every reference.
    std::map<int, int>& globalToLocal = m_GlobalToLocalNameSpace[(size_t)writeIndex];
    std::map<int, int>::const_iterator found = globalToLocal.find(identifier.serializedFileIndex);
    if (found != globalToLocal.end())
    {
        out.localSerializedFileIndex = found->second;
        out.localIdentifierInFile = identifier.localIdentifierInFile;
        return;
    }
    SerializedFile* file = m_Streams[(size_t)writeIndex].stream;
    if (file == nullptr)
        return;
    // The new reference goes to the end of the list, so the list's size afterwards is its index
    // counted from 1: with two externals present, the new one becomes 3. This matches the k + 1
    // numbering of PostLoadStreamNameSpace.
    file->AddExternalRef(PathIDToFileIdentifierInternal(identifier.serializedFileIndex));
    const int localIndex = (int)file->GetExternalRefs().size();
    // Both directions are recorded, so the next reference to that file takes the early return
    // above and reading resolves the same index.
    globalToLocal[identifier.serializedFileIndex] = localIndex;
    m_LocalToGlobalNameSpace[(size_t)writeIndex][localIndex] = identifier.serializedFileIndex;
    out.localSerializedFileIndex = localIndex;
    out.localIdentifierInFile = identifier.localIdentifierInFile;
}

void PersistentManager::DoneLoadingManagers()
{
    // Raises the counter but never lowers it, since lowering would hand IDs out twice. If the
    // managers used fewer, the next ordinary ID is 10002.
    if (m_HighestMappedInstanceID < kFirstSceneInstanceID)
        m_HighestMappedInstanceID = kFirstSceneInstanceID;
    Object::DoneLoadingManagers();
}

// ---------------------------------------------------------------------------------------------
// Files and streams

void PersistentManager::SetPathRemap(const std::string& path, const std::string& absolutePath)
{
    // lower_bound gives the first entry not less than the path, which may be a different path or
    // the end; hence the equality test before it is used. Inserting at that position keeps the
    // list sorted.
    std::vector<std::pair<std::string, std::string>>::iterator it =
        std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, RemapLess);
    const bool exists = it != m_PathRemap.end() && StrICmp(it->first.c_str(), path.c_str()) == 0;
    // An empty target removes the entry, after which the path goes through PathToAbsolutePath
    // again.
    if (absolutePath.empty())
    {
        if (exists)
            m_PathRemap.erase(it);
        return;
    }
    if (!exists)
        m_PathRemap.insert(it, std::make_pair(path, absolutePath));
}

std::string PersistentManager::RemapToAbsolutePath(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>>::const_iterator it =
        std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, RemapLess);
    if (it != m_PathRemap.end() && StrICmp(it->first.c_str(), path.c_str()) == 0)
        return it->second;
    // Paths without an entry take the ordinary translation.
    return PathToAbsolutePath(path);
}

PersistentManager::StreamNameSpace* PersistentManager::GetStreamNameSpaceInternal(const std::string& path)
{
    return GetStreamNameSpaceInternal(InsertPathNameInternal(path, true));
}

PersistentManager::StreamNameSpace* PersistentManager::GetStreamNameSpaceInternal(int index)
{
    // An index outside the array, -1 included, gives null. Every later failure returns the entry
    // with a null stream instead, so callers must test both; GetSerializedFileInternal does.
    // Nothing records the failure, and the next call tries to open the file again.
    if (index < 0 || index >= (int)m_Streams.size())
        return nullptr;
    StreamNameSpace& entry = m_Streams[(size_t)index];
    if (entry.stream != nullptr)
        return &entry;
    const std::string path = PathIDToPathNameInternal(index);
    if (path.empty())
        return &entry;
    const std::string absolutePath = RemapToAbsolutePath(path);
    if (!IsFileCreated(absolutePath))
        return &entry;
    const int options = IsBuiltinResourcesPath(path) ? kTransferBuiltinResourcesFile : 0;

    // The bulk data beside the file; the streamed image keeps only its path.
    static const char* const kImageExtensions[ResourceImageGroup::kImageCount] = {"resG", "res", "resS"};
    // An image whose file does not exist keeps its default slot. The position in the extension
    // list is the image's index, and index 2 is the streamed one.
    ResourceImageGroup images;
    for (int i = 0; i < ResourceImageGroup::kImageCount; ++i)
    {
        const std::string imagePath = AppendPathNameExtension(absolutePath, kImageExtensions[i]);
        if (IsFileCreated(imagePath))
            images.resourceImages[i] = ORVEX_NEW(ResourceImage, kMemResource)(imagePath, i == 2);
    }
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    if (!file->InitializeRead(absolutePath, images, kCacheBlockSize, (size_t)m_CacheCount, options, 0, -1))
    {
        file->Release();
        return &entry;
    }
    // The stream is set before PostLoadStreamNameSpace, which reads the file through the entry.
    entry.stream = file;
    PostLoadStreamNameSpace(index);
    // The entry is looked up anew because the call above can append to m_Streams, after which the
    // earlier reference may no longer be valid.
    return &m_Streams[(size_t)index];
}

void PersistentManager::PostLoadStreamNameSpace(int index)
{
    // Inserting the externals' paths may append stream entries: nothing here holds a reference
    // into the per-index arrays across it.
    SerializedFile& file = *m_Streams[(size_t)index].stream;
    // The larger value wins, so a number remembered from an earlier opening is not lowered.
    m_Streams[(size_t)index].highestID = std::max(m_Streams[(size_t)index].highestID, file.GetHighestID());
    const std::deque<FileIdentifier>& externals = file.GetExternalRefs();
    for (size_t k = 0; k < externals.size(); ++k)
    {
        // A reference to a path outside what a game may name resolves to no file.
        if (!IsAcceptedExternalPath(externals[k].pathName))
            continue;
        const int global = InsertFileIdentifierInternal(externals[k], true);
        if (global == -1)
            continue;
        // k counts the refused externals too, so local numbers remain those used by the file's own
        // references: the second external is 2 even if the first was skipped. If two externals
        // name one path, both numbers lead to it, and the reverse map keeps the later.
        m_GlobalToLocalNameSpace[(size_t)index][global] = (int)k + 1;
        m_LocalToGlobalNameSpace[(size_t)index][(int)k + 1] = global;
    }
    // Written last, so a file that lists itself among its externals is still referred to as 0.
    m_GlobalToLocalNameSpace[(size_t)index][index] = 0;
    m_LocalToGlobalNameSpace[(size_t)index][0] = index;
}

SerializedFile* PersistentManager::GetSerializedFileInternal(int index)
{
    StreamNameSpace* entry = GetStreamNameSpaceInternal(index);
    return entry != nullptr ? entry->stream : nullptr;
}

SerializedFile* PersistentManager::GetSerializedFileInternal(const std::string& path)
{
    return GetSerializedFileInternal(InsertPathNameInternal(path, true));
}

// The index must already be valid, as it is not checked here. The list records objects that were
// removed while the file on disk still contains them.
bool PersistentManager::IsDestroyed(int index, SInt64 localID)
{
    const std::vector<SInt64>* destroyed = m_Streams[(size_t)index].destroyedObjects;
    return destroyed != nullptr &&
           std::find(destroyed->begin(), destroyed->end(), localID) != destroyed->end();
}

SerializedFile* PersistentManager::GetSerializedFileInternalIfObjectAvailable(int index, SInt64 localID)
{
    SerializedFile* file = GetSerializedFileInternal(index);
    // A non-null file also proves that the index lies inside m_Streams, so IsDestroyed must come
    // after that test.
    if (file == nullptr || !file->IsAvailable(localID) || IsDestroyed(index, localID))
        return nullptr;
    return file;
}

bool PersistentManager::LoadFileStream(const std::string& path, const std::string& absolutePath, int options,
                                       UInt32 readOffset, SInt64 readEndOffset)
{
    AutoLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    if (index == -1)
        return false;
    StreamNameSpace& entry = m_Streams[(size_t)index];
    // A path has at most one open stream; replacing it here would lose the open file and its
    // namespace maps.
    if (entry.stream != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsFileCreated(absolutePath))
        return false;
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    if (!file->InitializeRead(absolutePath, ResourceImageGroup(), kCacheBlockSize, (size_t)m_CacheCount,
                              options, readOffset, readEndOffset))
    {
        file->Release();
        return false;
    }
    // Marks the file as opened explicitly. UnloadNonDirtyStreams keeps such files open, because
    // opening them again by path would lose the given absolute path, options and offsets.
    file->SetOpenedAsStream(true);
    entry.stream = file;
    m_OpenedAsStream[(size_t)index] = true;
    // May move the entries of m_Streams, so the reference taken above must not be used after this
    // call.
    PostLoadStreamNameSpace(index);
    // The second mutex is taken inside m_Mutex. HasMemoryOrCachedSerializedFile takes this one
    // alone, so it need not wait for a load that holds m_Mutex.
    AutoLock pathsLock(m_StreamPathsMutex);
    m_StreamPaths.insert(path);
    return true;
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    AutoLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, false);
    return index != -1 && m_Streams[(size_t)index].stream != nullptr;
}

bool PersistentManager::HasMemoryOrCachedSerializedFile(const std::string& path)
{
    AutoLock lock(m_StreamPathsMutex);
    return m_StreamPaths.count(path) != 0;
}

// Closes the file and forgets its local file numbering, which PostLoadStreamNameSpace builds again
// at the next opening. The identity maps are left alone, so an object keeps its instance ID across
// closing and reopening. Does nothing if no file is open; the caller holds m_Mutex.
void PersistentManager::ReleaseStream(int index)
{
    StreamNameSpace& entry = m_Streams[(size_t)index];
    if (entry.stream == nullptr)
        return;
    entry.stream->Release();
    entry.stream = nullptr;
    m_OpenedAsStream[(size_t)index] = false;
    m_GlobalToLocalNameSpace[(size_t)index].clear();
    m_LocalToGlobalNameSpace[(size_t)index].clear();
}

void PersistentManager::UnloadStream(const std::string& path, bool dropDestroyedList)
{
    AutoLock lock(m_Mutex);
    // Looks the path up without creating it, so unloading an unknown path adds no file index.
    const int index = InsertPathNameInternal(path, false);
    if (index == -1 || m_Streams[(size_t)index].stream == nullptr)
        return;
    // Must run before the stream is released only for clarity of ownership: the list belongs to
    // the entry, and ReleaseStream leaves it in place.
    if (dropDestroyedList)
        ORVEX_DELETE(m_Streams[(size_t)index].destroyedObjects, kMemSerialization);
    ReleaseStream(index);
    AutoLock pathsLock(m_StreamPathsMutex);
    m_StreamPaths.erase(path);
}

void PersistentManager::UnloadNonDirtyStreams()
{
    AutoLock lock(m_Mutex);
    int closed = 0;
    int open = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& entry = m_Streams[i];
        if (entry.stream == nullptr)
            continue;
        // Stays open if it was opened as a stream, has unsaved changes or has objects marked as
        // destroyed. An empty destroyed list does not count as a change.
        if (m_OpenedAsStream[i] || entry.stream->IsDirty() ||
            (entry.destroyedObjects != nullptr && !entry.destroyedObjects->empty()))
        {
            ++open;
            continue;
        }
        ORVEX_DELETE(entry.destroyedObjects, kMemSerialization);
        ReleaseStream((int)i);
        ++closed;
    }
    printf_console("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, open);
}

void PersistentManager::UnloadStreams()
{
    // Unlike UnloadNonDirtyStreams, this closes changed files as well. The entries and their
    // destroyed lists remain.
    AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
        ReleaseStream((int)i);
}

void PersistentManager::UnloadMemoryStreams()
{
    AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_OpenedAsStream[i])
            ReleaseStream((int)i);
    }
    AutoLock pathsLock(m_StreamPathsMutex);
    m_StreamPaths.clear();
}

void PersistentManager::ResetHighestFileIDAtPath(const std::string& path)
{
    AutoLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    if (index != -1)
        m_Streams[(size_t)index].highestID = 0;
}

// ---------------------------------------------------------------------------------------------
// Objects of a file

void PersistentManager::GetAllFileIDs(const std::string& path, dynamic_array<SInt64, 16>& out)
{
    AutoLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    SerializedFile* file = GetSerializedFileInternal(index);
    if (file == nullptr)
        return;
    dynamic_array<SInt64> all(kMemTempAlloc);
    file->GetAllFileIDs(all);
    // Results are appended, so what the caller already has in the array is kept.
    out.reserve(out.size() + all.size());
    for (SInt64 localID : all)
    {
        // The file still lists objects that were destroyed in memory, so they are filtered out
        // here.
        if (!IsDestroyed(index, localID))
            out.push_back(localID);
    }
}

void PersistentManager::GetAllFileIDsAndClassIDsFromPath(const std::string& path,
                                                         dynamic_array<SInt64, 16>& fileIDs,
                                                         dynamic_array<int, 16>& classIDs)
{
    AutoLock lock(m_Mutex);
    // Remembers where this call's IDs begin, so that class IDs are added for the new ones and not
    // for those the caller already had.
    const size_t first = fileIDs.size();
    GetAllFileIDs(path, fileIDs);
    SerializedFile* file = GetSerializedFileInternal(path);
    classIDs.reserve(classIDs.size() + (fileIDs.size() - first));
    // If the file cannot be opened, GetAllFileIDs added nothing and the loop does not run, so the
    // null file is never used.
    for (size_t i = first; i < fileIDs.size(); ++i)
        classIDs.push_back(file->GetClassID(fileIDs[i]));
}

void PersistentManager::GetInstanceIDsAtPath(const std::string& path, std::set<int>& out)
{
    AutoLock lock(m_Mutex);
    dynamic_array<SInt64> localIDs(kMemTempAlloc);
    GetAllFileIDs(path, localIDs);
    const int index = InsertPathNameInternal(path, true);
    for (SInt64 localID : localIDs)
    {
        // Gives an instance ID to objects that never had one, so asking for a file's IDs also
        // fills the identity maps. 0 means that the ID space is used up.
        const int instanceID = AssignInstanceID(SerializedObjectIdentifier(index, localID));
        if (instanceID != 0)
            out.insert(instanceID);
    }
    // Adds live objects that are mapped to this path but missing from the file's own list. The set
    // absorbs those found both ways.
    GetLoadedInstanceIDsAtPath(path, out);
}

void PersistentManager::GetInstanceIDsAtPath(const std::string& path, std::vector<int>& out)
{
    std::set<int> ids;
    GetInstanceIDsAtPath(path, ids);
    out.insert(out.end(), ids.begin(), ids.end());
}

int PersistentManager::CountInstanceIDsAtPath(const std::string& path)
{
    // Counts through the full query, and therefore opens the file and assigns IDs just as that
    // query does.
    std::set<int> ids;
    GetInstanceIDsAtPath(path, ids);
    return (int)ids.size();
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& out)
{
    AutoLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, false);
    if (index == -1)
        return;
    // The map is ordered by file index first, so starting at the lowest local ID and stopping at
    // another index visits exactly this file's objects. LLONG_MIN is used because local IDs are
    // signed. Objects read with a preallocated block have no entry here.
    std::map<SerializedObjectIdentifier, int>::const_iterator it =
        m_SerializedToInstanceID.lower_bound(SerializedObjectIdentifier(index, LLONG_MIN));
    InstanceIDMapGuard guard;
    for (; it != m_SerializedToInstanceID.end() && it->first.serializedFileIndex == index; ++it)
    {
        if (Object::IDToPointer(it->second) != nullptr)
            out.insert(it->second);
    }
}

int PersistentManager::GetSerializedClassID(int instanceID)
{
    AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    // -1 stands for an ID without a mapping, a file that cannot be opened, and an object absent or
    // destroyed. Opening the file may be part of the call.
    if (!ResolveInstanceID(instanceID, identifier))
        return -1;
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier.serializedFileIndex,
                                                                      identifier.localIdentifierInFile);
    return file != nullptr ? file->GetClassID(identifier.localIdentifierInFile) : -1;
}

int PersistentManager::GetClassIDFromPathAndFileID(const std::string& path, SInt64 localID)
{
    AutoLock lock(m_Mutex);
    SerializedFile* file =
        GetSerializedFileInternalIfObjectAvailable(InsertPathNameInternal(path, true), localID);
    return file != nullptr ? file->GetClassID(localID) : -1;
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    const int classID = GetSerializedClassID(instanceID);
    const Object::RTTI* rtti = classID != -1 ? Object::ClassIDToRTTI(classID) : nullptr;
    // An abstract or unknown class cannot be produced, so such an object counts as unavailable
    // even if the file holds it.
    return rtti != nullptr && !rtti->isAbstract;
}

bool PersistentManager::IsObjectAvailableDontCheckActualFile(int instanceID)
{
    // Asks the identity maps alone. Nothing is opened, and the object may turn out to be absent
    // when it is read.
    SerializedObjectIdentifier identifier;
    return InstanceIDToSerializedObjectIdentifier(instanceID, identifier) &&
           identifier.serializedFileIndex != -1;
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, UnpersistMode mode)
{
    Object* object = Object::IDToPointer(instanceID);
    // An object that is not loaded still goes on, because its mapping can exist without it.
    if (object != nullptr && !object->IsPersistent())
        return;
    AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (ResolveInstanceID(instanceID, identifier))
    {
        // The file is opened first if need be, and the destroyed mark is left out if it cannot be.
        // The mark keeps the object from being listed or read again, while its data stays in the
        // file.
        if (mode == kDestroyFromFile && GetSerializedFileInternal(identifier.serializedFileIndex) != nullptr)
        {
            StreamNameSpace& entry = m_Streams[(size_t)identifier.serializedFileIndex];
            if (entry.destroyedObjects == nullptr)
                entry.destroyedObjects = ORVEX_NEW(std::vector<SInt64>, kMemSerialization)();
            entry.destroyedObjects->push_back(identifier.localIdentifierInFile);
        }
        // Both directions go together. A later request for the same identifier gets a new instance
        // ID, as the counter does not go back.
        m_SerializedToInstanceID.erase(identifier);
        m_InstanceIDToSerialized.erase(instanceID);
    }
    if (object != nullptr)
        object->SetIsPersistent(false);
}

bool PersistentManager::RemoveObjectsFromPath(const std::string& path)
{
    AutoLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, false);
    if (index == -1)
        return false;
    std::map<SerializedObjectIdentifier, int>::iterator first =
        m_SerializedToInstanceID.lower_bound(SerializedObjectIdentifier(index, LLONG_MIN));
    std::map<SerializedObjectIdentifier, int>::iterator last = first;
    // The reverse entries go first, since their keys are the instance IDs held in the range that
    // the next line erases.
    for (; last != m_SerializedToInstanceID.end() && last->first.serializedFileIndex == index; ++last)
        m_InstanceIDToSerialized.erase(last->second);
    m_SerializedToInstanceID.erase(first, last);
    return true;
}

bool PersistentManager::ReloadFromDisk(Object& object)
{
    AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!ResolveInstanceID(object.GetInstanceID(), identifier))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier.serializedFileIndex,
                                                                      identifier.localIdentifierInFile);
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    // References in the object's data are relative to its file, so the file must be made active
    // before the read.
    m_ActiveNameSpace[kReadNameSpace] = identifier.serializedFileIndex;
    file->ReadObject(identifier.localIdentifierInFile, kObjectCreationDeferredRegistration, true, nullptr,
                     nullptr, object);
    object.AwakeFromLoadThreaded();
    // Cleared before the object is woken, because ReadObject refuses to load while a file is
    // active.
    m_ActiveNameSpace[kReadNameSpace] = -1;
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(object, kAwakeFromLoadManagersLoaded);
    // Reading may have queued objects that this one refers to; they are read, registered and woken
    // before returning.
    LoadAndIntegrateAllPreallocatedObjects();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

void PersistentManager::SetBindScriptComponentFunc(BindScriptComponentFunc* func)
{
    s_BindScriptComponent = func;
}

Object* PersistentManager::ProduceObjectInternal(int fileIndex, SerializedFile& file, SInt64 localID,
                                                 int instanceID)
{
    int classID = 0;
    LocalSerializedObjectIdentifier script;
    MemLabelId label = kMemBaseObject;
    if (!file.GetProduceData(localID, classID, script, label))
        return nullptr;
    // The object carries its instance ID but is not registered: it is found through the activation
    // queue until integration puts it in the ID map.
    Object* object = Object::Produce(classID, instanceID, label, kObjectCreationDeferredRegistration);
    if (object == nullptr)
    {
        ErrorString(Format("Could not produce class with ID %d", classID));
        return nullptr;
    }
    if (script.localIdentifierInFile == 0 || !Object::IsDerivedFromClassID(classID, kVudiDoverezorClassID))
        return object;

    // The script's managed class must exist before the component's fields are read into it.
    int scriptID = 0;
    LocalSerializedObjectIdentifierToInstanceIDInternal(fileIndex, script, scriptID);
    Object* scriptObject = nullptr;
    // The queue is searched first, since a script loaded in the same operation is not in the ID
    // map yet. If nothing suitable is queued, the map is tried under its lock.
    if (ThreadedAwakeData* queued = m_ActivationQueue->Find(scriptID))
        scriptObject = queued->object;
    if (scriptObject == nullptr ||
        !Object::IsDerivedFromClassID(scriptObject->GetClassID(), kMonoScriptClassID))
    {
        InstanceIDMapGuard guard;
        scriptObject = Object::IDToPointer(scriptID);
    }
    // The ID comes from file data and may name an object of another class, which must not reach
    // the binding function as a script.
    if (scriptObject != nullptr &&
        !Object::IsDerivedFromClassID(scriptObject->GetClassID(), kMonoScriptClassID))
        scriptObject = nullptr;
    // The function is called with a null script when none was found, so it has to accept that.
    if (s_BindScriptComponent != nullptr)
        s_BindScriptComponent(*object, scriptID, scriptObject);
    return object;
}

PersistentManager::ThreadedAwakeData*
PersistentManager::CreateThreadActivationQueueEntry(int fileIndex, SerializedFile& file, SInt64 localID,
                                                    int instanceID, bool loadStarted)
{
    AutoLock lock(m_IntegrationMutex);
    // The mutex is held from this search to the insertion, so two threads cannot produce two
    // objects for one ID.
    if (ThreadedAwakeData* queued = m_ActivationQueue->Find(instanceID))
    {
        // The flag is raised and never lowered here: an object queued by a reference becomes a
        // started one when its own read begins, but a new reference does not undo that.
        if (loadStarted)
            queued->loadStarted = true;
        return queued;
    }
    Object* object = ProduceObjectInternal(fileIndex, file, localID, instanceID);
    if (object == nullptr)
        return nullptr;
    ThreadedAwakeData data = {instanceID, nullptr, object, false, false, loadStarted, object->GetClassID()};
    // The pointer is valid until the table is next changed, so take what is needed from it before
    // reading an object.
    return &m_ActivationQueue->entries.insert(std::make_pair(instanceID, data)).first->second;
}

void PersistentManager::ReadAndActivateObjectThreaded(int instanceID, Object* object,
                                                      const SerializedObjectIdentifier& identifier,
                                                      SerializedFile& file, bool isPersistent)
{
    m_ActiveNameSpace[kReadNameSpace] = identifier.serializedFileIndex;
    if (object != nullptr)
    {
        // ReadObject fills these in, and they are kept in the queue entry with the finished
        // object.
        const TypeTree* oldType = nullptr;
        bool changed = false;
        file.ReadObject(identifier.localIdentifierInFile, kObjectCreationDeferredRegistration, isPersistent,
                        &oldType, &changed, *object);
        // Looks the entry up again by ID, because references met during the read may have inserted
        // others and moved the table.
        PostReadActivationQueue(instanceID, oldType, changed);
    }
    m_ActiveNameSpace[kReadNameSpace] = -1;
}

PersistentManager::ThreadedAwakeData*
PersistentManager::QueueObjectOfInstanceID(int instanceID, bool loadStarted,
                                           SerializedObjectIdentifier& identifier, SerializedFile*& file)
{
    // The identifier and file are meant for use only when the result is not null. The caller holds
    // m_Mutex, which guards the identity maps and the open files.
    if (!ResolveInstanceID(instanceID, identifier))
        return nullptr;
    file = GetSerializedFileInternalIfObjectAvailable(identifier.serializedFileIndex,
                                                      identifier.localIdentifierInFile);
    if (file == nullptr)
        return nullptr;
    return CreateThreadActivationQueueEntry(identifier.serializedFileIndex, *file,
                                            identifier.localIdentifierInFile, instanceID, loadStarted);
}

Object* PersistentManager::ReadObjectThreaded(int instanceID)
{
    AutoLock lock(m_Mutex);
    {
        AutoLock integration(m_IntegrationMutex);
        ThreadedAwakeData* queued = m_ActivationQueue->Find(instanceID);
        // A started object is returned even if its read has not finished, so a circle of
        // references ends here instead of starting over.
        if (queued != nullptr && queued->loadStarted)
            return queued->object;
    }
    SerializedObjectIdentifier identifier;
    SerializedFile* file = nullptr;
    ThreadedAwakeData* data = QueueObjectOfInstanceID(instanceID, true, identifier, file);
    if (data == nullptr)
        return nullptr;
    // Copied before the read, which can queue further objects and leave data pointing at a moved
    // entry.
    Object* object = data->object;
    // Objects of a scene read with preallocated IDs belong to no file once the range closes.
    ReadAndActivateObjectThreaded(instanceID, object, identifier, *file, !IsInPreallocatedRange(instanceID));
    return object;
}

Object* PersistentManager::PreallocateObjectThreaded(int instanceID)
{
    // The block of IDs of the file being read lay above every ID handed out before, and its
    // objects reach the ID map only once the read is over: an ID inside it is never live, so the
    // map (a miss in a large table for every reference a level's objects make to each other) is
    // not asked. Another thread waits here for the read to end, when the block is closed. The
    // manager's lock comes first, as in ReadObjectThreaded.
    AutoLock lock(m_Mutex);
    const bool unlisted = IsInPreallocatedRange(instanceID);
    AutoLock integration(m_IntegrationMutex);
    if (!unlisted)
    {
        InstanceIDMapGuard guard;
        if (Object* live = Object::IDToPointer(instanceID))
            return live;
    }
    // A second reference to a queued object gets the same object, read or not.
    if (ThreadedAwakeData* queued = m_ActivationQueue->Find(instanceID))
        return queued->object;
    SerializedObjectIdentifier identifier;
    SerializedFile* file = nullptr;
    // Queued with loadStarted false: the caller gets an object to point at, and
    // LoadRemainingPreallocatedObjectsInternal reads its contents later. Following references this
    // way keeps long chains from recursing.
    ThreadedAwakeData* data = QueueObjectOfInstanceID(instanceID, false, identifier, file);
    return data != nullptr ? data->object : nullptr;
}

Object* PersistentManager::GetPartiallyLoadedObject(int instanceID)
{
    AutoLock integration(m_IntegrationMutex);
    ThreadedAwakeData* queued = m_ActivationQueue->Find(instanceID);
    // Returns an object whose data has been read but which is not yet registered.
    // GetFromActivationQueue below also returns unread ones.
    return queued != nullptr && queued->completed ? queued->object : nullptr;
}

Object* PersistentManager::GetFromActivationQueue(int instanceID)
{
    AutoLock integration(m_IntegrationMutex);
    ThreadedAwakeData* queued = m_ActivationQueue->Find(instanceID);
    return queued != nullptr ? queued->object : nullptr;
}

bool PersistentManager::HasThreadedObjectsToIntegrate() const
{
    return !m_ActivationQueue->entries.empty();
}

void PersistentManager::CheckInstanceIDsLoaded(int* instanceIDs, int count)
{
    {
        AutoLock integration(m_IntegrationMutex);
        // Queued IDs are set to 0 in the caller's array, because the object check below looks at
        // registered objects and would not know them. Sorting once keeps each lookup logarithmic.
        std::vector<int> queued;
        queued.reserve(m_ActivationQueue->entries.size());
        for (const auto& entry : m_ActivationQueue->entries)
            queued.push_back(entry.first);
        std::sort(queued.begin(), queued.end());
        for (int i = 0; i < count; ++i)
        {
            if (std::binary_search(queued.begin(), queued.end(), instanceIDs[i]))
                instanceIDs[i] = 0;
        }
    }
    InstanceIDMapGuard guard;
    Object::CheckInstanceIDsLoaded(instanceIDs, count);
}

void PersistentManager::LoadRemainingPreallocatedObjectsInternal()
{
    for (;;)
    {
        // IDs are gathered first and read afterwards, since reading inserts into the table and
        // would upset a walk over it. Reading may also queue new objects, hence the outer loop: if
        // A refers to B and B to C, with A read, the first round reads B, the second C, and the
        // third finds nothing.
        std::vector<int> unread;
        {
            AutoLock integration(m_IntegrationMutex);
            unread.reserve(100);
            for (const auto& entry : m_ActivationQueue->entries)
            {
                if (!entry.second.loadStarted)
                    unread.push_back(entry.first);
            }
        }
        if (unread.empty())
            return;
        for (int instanceID : unread)
        {
            // An object that cannot be read has to leave the queue, or it would be found unread in
            // every round and the loop would not end.
            if (ReadObjectThreaded(instanceID) == nullptr)
                DropUnreadObject(instanceID);
        }
    }
}

void PersistentManager::DropUnreadObject(int instanceID)
{
    Object* object = nullptr;
    {
        AutoLock integration(m_IntegrationMutex);
        ThreadedAwakeData* data = m_ActivationQueue->Find(instanceID);
        if (data == nullptr)
            return;
        object = data->object;
        m_ActivationQueue->entries.erase(instanceID);
        if (object == nullptr)
            return;
        // A component's own game object reference was never read: the game object that listed it
        // is among the queued ones, read in the same operation.
        if (Object::IsDerivedFromClassID(object->GetClassID(), Orvex::Component::GetClassIDStatic()))
        {
            // The game object's component list still points at the object about to be deleted, so
            // the pointer is removed from the queued game objects first.
            for (auto& entry : m_ActivationQueue->entries)
            {
                Object* other = entry.second.object;
                if (other == nullptr ||
                    !Object::IsDerivedFromClassID(other->GetClassID(), Orvex::GameObject::GetClassIDStatic()))
                    continue;
                Orvex::GameObject::Container& components =
                    static_cast<Orvex::GameObject*>(other)->GetComponentContainerInternal();
                // Walks backwards, so that erasing one element does not shift those still to be
                // looked at.
                for (size_t i = components.size(); i-- > 0;)
                {
                    if (static_cast<Object*>(components[i].component) == object)
                        components.erase(components.begin() + i);
                }
            }
        }
    }
    // Deleted once the mutex taken above is released and no queue entry names the object any more.
    delete_object_internal(object);
}

Object* PersistentManager::IntegrateObjectAndUnlockIntegrationMutexInternal(int instanceID)
{
    // The caller holds m_IntegrationMutex, and it is released on both paths: the caller must not
    // unlock it again. An unfinished object is left in the queue and reported as null.
    ThreadedAwakeData* data = m_ActivationQueue->Find(instanceID);
    if (data == nullptr || !data->completed)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = data->object;
    m_ActivationQueue->entries.erase(instanceID);
    // Registered before the mutex is released, so a thread that holds the mutex finds the object
    // either in the queue or in the ID map, never in neither.
    Object::RegisterInstanceID(object);
    m_IntegrationMutex.Unlock();
    // Woken after the unlock, so other threads can use the queue while the object's awake code
    // runs.
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, kAwakeFromLoadManagersLoaded);
    return object;
}

void PersistentManager::RegisterAndAwakeThreadedObjectAndUnlockIntegrationMutexInternal(
    ThreadedAwakeData& data)
{
    // Copied while the mutex is held, since the entry may move or go once it is released. The
    // mutex is locked by the caller and unlocked here.
    Object* object = data.object;
    Object::RegisterInstanceID(object);
    m_IntegrationMutex.Unlock();
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, kAwakeFromLoadManagersLoaded);
}

void PersistentManager::LoadAndIntegrateAllPreallocatedObjects()
{
    // Call this with m_Mutex already held: the reads below need it, and taking it after
    // m_IntegrationMutex would reverse the order used elsewhere.
    AutoLock integration(m_IntegrationMutex);
    // Waking objects may queue more, so the work repeats until the queue stays empty.
    while (!m_ActivationQueue->entries.empty())
    {
        // Must come before the extraction, which takes every entry and would otherwise pass on
        // objects whose data was never read.
        LoadRemainingPreallocatedObjectsInternal();
        AwakeFromLoadQueue queue(kMemTempAlloc);
        ExtractAwakeFromLoadQueue(queue);
        // The whole batch is registered before the first object is woken, so its members can find
        // one another by instance ID.
        queue.RegisterObjectInstanceIDs();
        queue.PersistentManagerAwakeFromLoad();
    }
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // One pass without reading: unread entries must have been finished before, as
    // LoadFileCompletelyThreaded does at its end.
    ExtractAwakeFromLoadQueue(queue);
    queue.RegisterObjectInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();
}

void PersistentManager::PostReadActivationQueue(int instanceID, const TypeTree* oldType,
                                                bool checkConsistency)
{
    AutoLock lock(m_IntegrationMutex);
    ThreadedAwakeData* data = m_ActivationQueue->Find(instanceID);
    if (data == nullptr)
        return;
    // Runs on the thread that did the read, before the entry is marked as completed, so ReadObject
    // cannot take the object too early.
    if (data->object != nullptr)
        data->object->AwakeFromLoadThreaded();
    data->oldType = oldType;
    data->checkConsistency = checkConsistency;
    data->completed = true;
}

bool PersistentManager::HasPreallocatedObjects()
{
    AutoLock integration(m_IntegrationMutex);
    for (const auto& entry : m_ActivationQueue->entries)
    {
        if (!entry.second.loadStarted)
            return true;
    }
    return false;
}

void PersistentManager::ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& out)
{
    AutoLock integration(m_IntegrationMutex);
    out.Reserve((unsigned)m_ActivationQueue->entries.size());
    for (const auto& entry : m_ActivationQueue->entries)
    {
        // An entry without an object is dropped with the rest.
        if (entry.second.object != nullptr)
            out.AddItem(*entry.second.object, entry.first, entry.second.classID);
    }
    m_ActivationQueue->entries.clear();
    m_ActivationQueue->entries.resize(0);
}

void PersistentManager::ExtractAwakeFromLoadQueue(const int* instanceIDs, int count, AwakeFromLoadQueue& out)
{
    AutoLock integration(m_IntegrationMutex);
    // Adds to what the queue already holds, so the reservation counts both.
    out.Reserve(out.GetItemCount() + (unsigned)count);
    for (int i = 0; i < count; ++i)
    {
        ThreadedAwakeData* data = m_ActivationQueue->Find(instanceIDs[i]);
        if (data == nullptr)
            continue;
        if (data->object != nullptr)
            out.AddItem(*data->object, instanceIDs[i], data->classID);
        // Erased whether or not it had an object. IDs that are not queued are skipped above.
        m_ActivationQueue->entries.erase(instanceIDs[i]);
    }
    // An emptied table goes back to its first size, so walking it stays cheap.
    if (m_ActivationQueue->entries.empty())
    {
        m_ActivationQueue->entries.clear();
        m_ActivationQueue->entries.resize(0);
    }
}

void PersistentManager::ExtractTimeSliceAwakeFromLoadQueue(TimeSliceAwakeFromLoadQueue& out)
{
    AutoLock integration(m_IntegrationMutex);
    // Passes on the IDs and leaves the entries queued; the objects are taken out later by ID.
    for (const auto& entry : m_ActivationQueue->entries)
        out.Add(entry.first);
}

void LoadProgress::ItemProcessed()
{
    // Capped, so extra calls cannot push the progress past its share. With 4 items and a
    // totalProgress of 0.5, the first call stores 1 x 0.5 / 4 = 0.125 and the fourth 0.5, where it
    // stays.
    processedItems = std::min(processedItems + 1.0f, totalItems);
    if (progress != nullptr)
    {
        // Read by the main thread while the loading thread advances it.
        float value = totalItems == 0.0f ? 1.0f : processedItems * totalProgress / totalItems;
        __atomic_store(progress, &value, __ATOMIC_RELAXED);
    }
}

void PersistentManager::LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress& progress)
{
    if (count <= 0)
        return;
    AutoLock lock(m_Mutex);
    // A copy, because the check below zeroes the IDs that need no loading and the caller's array
    // is const.
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    CheckInstanceIDsLoaded(ids.data(), count);
    for (int i = 0; i < count; ++i)
    {
        // Counted before the skip, so objects already loaded move the progress as well.
        progress.ItemProcessed();
        if (ids[(size_t)i] == 0)
            continue;
        SerializedObjectIdentifier identifier;
        SerializedFile* file = nullptr;
        ThreadedAwakeData* data = QueueObjectOfInstanceID(ids[(size_t)i], true, identifier, file);
        if (data == nullptr)
            continue;
        Object* object = data->object;
        ReadAndActivateObjectThreaded(ids[(size_t)i], object, identifier, *file,
                                      !IsInPreallocatedRange(ids[(size_t)i]));
        if (progress.itemLoaded != nullptr)
            progress.itemLoaded(object, progress.userData);
    }
    // Reads what the requested objects refer to. Nothing is registered here; that is left to a
    // later integration step.
    LoadRemainingPreallocatedObjectsInternal();
}

int PersistentManager::LoadFileCompletelyThreaded(const std::string& path, const SInt64* localIDs,
                                                  int* instanceIDs, int size, bool preallocateIDs,
                                                  LoadProgress& progress)
{
    AutoLock lock(m_Mutex);
    const int index = InsertPathNameInternal(path, true);
    // The result is 1 if the file cannot be opened and 0 otherwise, also when it holds no objects
    // or loading is aborted.
    SerializedFile* file = index != -1 ? GetSerializedFileInternal(index) : nullptr;
    if (file == nullptr)
        return 1;

    dynamic_array<SInt64> allLocalIDs(kMemTempAlloc);
    dynamic_array<int> allInstanceIDs(kMemTempAlloc);
    // With a size of -1 the whole file is loaded, and the temporary arrays take the place of the
    // caller's, which may be null. The count is known only here, so it is added to the progress
    // total now.
    if (size == -1)
    {
        GetAllFileIDs(path, allLocalIDs);
        size = (int)allLocalIDs.size();
        progress.totalItems += (float)size;
        allInstanceIDs.resize_initialized((size_t)size, 0);
        localIDs = allLocalIDs.data();
        instanceIDs = allInstanceIDs.data();
    }
    if (size <= 0)
        return 0;

    bool preallocated = false;
    if (preallocateIDs)
    {
        SInt64 highestLocalID = 0;
        for (int i = 0; i < size; ++i)
            highestLocalID = std::max(highestLocalID, localIDs[i]);
        // A span that would leave the instance-ID space loads the file with ordinary IDs.
        if ((SInt64)m_HighestMappedInstanceID + 2 + 2 * highestLocalID <= (SInt64)INT_MAX - 2)
        {
            // Opens the block. With 10000 as the highest ID and local IDs 1, 3 and 5, the base is
            // 10002 and the end 10012; the objects get 10004, 10008 and 10012, and the next
            // ordinary ID is 10014.
            m_PreallocatedBase = m_HighestMappedInstanceID + 2;
            m_PreallocatedEnd = m_PreallocatedBase + 2 * (int)highestLocalID;
            m_PreallocatedFileIndex = index;
            m_HighestMappedInstanceID = m_PreallocatedEnd;
            preallocated = true;
        }
        else
            ErrorString(Format("The objects of '%s' do not fit one block of instance IDs.", path.c_str()));
    }
    // Must follow the opening of the block, since AssignInstanceID takes the IDs from it only
    // while it is open.
    for (int i = 0; i < size; ++i)
        instanceIDs[i] = AssignInstanceID(SerializedObjectIdentifier(index, localIDs[i]));
    // IDs from a fresh block belong to no loaded object, so the check is needed for ordinary IDs
    // alone. It sets those already loaded or queued to 0, also in the caller's array.
    if (!preallocated)
        CheckInstanceIDsLoaded(instanceIDs, size);
    {
        // Room for the whole file at once rather than a rehash at every doubling.
        AutoLock integration(m_IntegrationMutex);
        m_ActivationQueue->entries.resize(m_ActivationQueue->entries.size() + (size_t)size);
    }

    for (int i = 0; i < size; ++i)
    {
        // An abort ends the loop but not the method: queued objects are still completed and the
        // block is still closed below.
        if (IsAbortLoading())
            break;
        progress.ItemProcessed();
        const int instanceID = instanceIDs[i];
        if (instanceID == 0 || IsDestroyed(index, localIDs[i]))
            continue;
        // An object queued earlier by a reference is reused here, so pointers already given to it
        // stay right, and its contents are read now.
        ThreadedAwakeData* data =
            CreateThreadActivationQueueEntry(index, *file, localIDs[i], instanceID, true);
        if (data == nullptr)
            continue;
        Object* object = data->object;
        if (!data->completed)
            ReadAndActivateObjectThreaded(instanceID, object, SerializedObjectIdentifier(index, localIDs[i]),
                                          *file, !preallocated);
        if (progress.itemLoaded != nullptr)
            progress.itemLoaded(object, progress.userData);
    }
    m_ActiveNameSpace[kReadNameSpace] = -1;
    // Must run while the block is still open, because unread IDs inside it resolve to their file
    // through the block alone.
    LoadRemainingPreallocatedObjectsInternal();
    if (preallocated)
    {
        // Closing the block leaves m_HighestMappedInstanceID at its end, so its IDs are not handed
        // out again.
        m_PreallocatedBase = 0;
        m_PreallocatedEnd = 0;
        m_PreallocatedFileIndex = -1;
    }
    return 0;
}

void PersistentManager::LoadFileCompletely(const std::string& path)
{
    AutoLock lock(m_Mutex);
    LoadProgress progress;
    LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress);
    // All reads are over at this point, so a single pass that registers and wakes the objects is
    // enough.
    IntegrateAllThreadedObjects();
}

Object* PersistentManager::ReadObject(int instanceID, AwakeFromLoadMode mode)
{
    // An object the loading thread completed is taken without the manager mutex.
    m_IntegrationMutex.Lock();
    // The call releases m_IntegrationMutex in either case. This matters for the next lock: waiting
    // for m_Mutex while holding the other could deadlock with a thread that takes them in the
    // usual order.
    if (Object* integrated = IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID))
        return integrated;

    AutoLock lock(m_Mutex);
    // A file is active, so this call comes from inside a read on the same thread. Going on would
    // replace the active file, and the outer object's remaining references would resolve against
    // the wrong one.
    if (m_ActiveNameSpace[kReadNameSpace] != -1)
    {
        ErrorString(
            "Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
            "(Constructors of C# classes may not load objects either eg. EditorGUIUtility.TextContent "
            "should be moved to OnEnable. See stacktrace.)");
        return nullptr;
    }
    Object* object = ReadObjectThreaded(instanceID);
    // Registers and wakes the requested object together with those it brought in, so the caller
    // gets it ready for use. On failure null is returned and the queue is left as it is.
    if (object != nullptr)
        LoadAndIntegrateAllPreallocatedObjects();
    return object;
}
