#pragma once

// The one service that knows which objects come from which serialized file: it gives every such
// object a process-wide instance ID (positive, even), keeps the two-way mapping between instance
// IDs and (file index, local ID) pairs, opens files on first use and translates the references
// stored inside a file into instance IDs and back. How a path becomes a file index is the
// subclass's business (PathNamePersistentManager).
//
// The object model holds only the global pointer and calls the virtual operations below; with
// no manager installed its forwarders answer as if no file existed.

#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class AwakeFromLoadQueue;
class Object;
class SerializedFile;
class TimeSliceAwakeFromLoadQueue;
class TypeTree;
enum AwakeFromLoadMode : int;
template <class T, size_t Align> class dynamic_array;

// What the object model asks of the persistent manager. The object model calls only through this
// view (its type information lives with the object model), so it links without the
// serialization library.
class IPersistentManager
{
  public:
    virtual ~IPersistentManager();

    // Reads an object that is not loaded (with everything it pulled in) and integrates it;
    // null when no file holds it. The mode is not used: loaded objects wake with mode 3.
    virtual Object* ReadObject(int instanceID, AwakeFromLoadMode mode) = 0;
    // Inside a read: the live or queued object, else produced (not read) and queued.
    virtual Object* PreallocateObjectThreaded(int instanceID) = 0;
    // The queued object when its read is completed, else null.
    virtual Object* GetPartiallyLoadedObject(int instanceID) = 0;
    virtual bool IsObjectAvailable(int instanceID) = 0;
    // Detaches an object from its file; kDestroyFromFile also counts it as absent from the file
    // until the file's destroyed list is dropped (UnloadStream(path, true)).
    virtual void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) = 0;
    // For the file in the write name space; {0, 0} for ID 0 or an unmapped ID.
    virtual void
    InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                        LocalSerializedObjectIdentifier& out) = 0;
    // A reference read from the file in the read name space; 0 for a null or unknown reference.
    virtual void
    LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier,
                                                        int& out) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<SInt64, 16>& fileIDs,
                                                  dynamic_array<int, 16>& classIDs) = 0;
    // The instance ID of (path, local ID), assigned when new; 0 when the path has no index.
    virtual int GetInstanceIDFromPathAndFileID(const std::string& path, SInt64 localID) = 0;
    // Lifts the ID counter to 10000 when lower (scene and asset objects then get 10002 up) and
    // tells the object model. Once, after the global managers are loaded.
    virtual void DoneLoadingManagers() = 0;
    // The class ID the object's file records, without loading it; -1 when unmapped or unavailable.
    virtual int GetSerializedClassID(int instanceID) = 0;
    // An empty absolute path erases the path's remap; an existing remap stays unchanged.
    virtual void SetPathRemap(const std::string& path, const std::string& absolutePath) = 0;
    // The path of the file that holds the object; empty when unmapped. Errors about bad data name it.
    virtual std::string GetPathName(int instanceID) = 0;
};

// The progress of a bulk load, supplied by its caller. Every position of a list advances it,
// skipped ones included.
struct LoadProgress
{
    typedef void ItemLoadedCallback(Object* object, void* userData);

    float* progress = nullptr;  // receives the value; may be null
    float totalProgress = 1.0f; // the value reached when every item is processed
    float totalItems = 0.0f;
    float processedItems = 0.0f;
    void* userData = nullptr;
    ItemLoadedCallback* itemLoaded = nullptr; // called on the loading thread for each object read

    void ItemProcessed();
};

class PersistentManager : public IPersistentManager
{
  public:
    // One object of the activation queue, produced and possibly read, not yet in the ID map.
    struct ThreadedAwakeData
    {
        int instanceID;
        const TypeTree* oldType;
        Object* object;
        bool checkConsistency;
        bool completed;
        bool loadStarted;
        int classID; // the produced class, so that extraction need not touch the object
    };

    enum ActiveNameSpaceType
    {
        kReadNameSpace = 0,
        kWriteNameSpace = 1,
        kNameSpaceCount = 2
    };

    // Installs itself as the global manager. cacheCount: blocks of each file's cached reader.
    PersistentManager(int options, int cacheCount);
    ~PersistentManager() override;

    // The subclass's mapping between paths and file indices: the index of a path (created, with
    // a stream entry, when create is true) or -1; the path and identifier of a handed-out index.
    virtual int InsertFileIdentifierInternal(FileIdentifier file, bool create) = 0;
    virtual int InsertPathNameInternal(const std::string& path, bool create) = 0;
    virtual std::string PathIDToPathNameInternal(int index) = 0;
    virtual FileIdentifier PathIDToFileIdentifierInternal(int index) = 0;

    // --- What the object model calls (IPersistentManager) --------------------------------
    Object* ReadObject(int instanceID, AwakeFromLoadMode mode) override;
    Object* PreallocateObjectThreaded(int instanceID) override;
    Object* GetPartiallyLoadedObject(int instanceID) override;
    bool IsObjectAvailable(int instanceID) override;
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override;
    void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                             LocalSerializedObjectIdentifier& out) override;
    void
    LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier,
                                                        int& out) override;
    void Lock() override;
    void Unlock() override;
    void GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<SInt64, 16>& fileIDs,
                                          dynamic_array<int, 16>& classIDs) override;
    int GetInstanceIDFromPathAndFileID(const std::string& path, SInt64 localID) override;
    void DoneLoadingManagers() override;

    // --- Identity ----------------------------------------------------------------------------
    int SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    bool InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& out);
    SInt64 GetLocalFileID(int instanceID);
    std::string GetPathName(int instanceID) override;
    // Resolves against the given file's external references instead of the read name space.
    void LocalSerializedObjectIdentifierToInstanceIDInternal(
        int fileIndex, const LocalSerializedObjectIdentifier& identifier, int& out);
    // -1 clears the slot.
    void SetActiveNameSpace(int fileIndex, ActiveNameSpaceType type) { m_ActiveNameSpace[type] = fileIndex; }
    int GetActiveNameSpace(ActiveNameSpaceType type) const { return m_ActiveNameSpace[type]; }

    // --- Files and streams -------------------------------------------------------------------
    // An empty absolute path erases the path's remap; an existing remap stays unchanged.
    void SetPathRemap(const std::string& path, const std::string& absolutePath) override;
    std::string RemapToAbsolutePath(const std::string& path);
    // Opens the file on first use; null only for index -1 (the entry may have no file).
    struct StreamNameSpace;
    StreamNameSpace* GetStreamNameSpaceInternal(int index);
    StreamNameSpace* GetStreamNameSpaceInternal(const std::string& path);
    SerializedFile* GetSerializedFileInternal(int index);
    SerializedFile* GetSerializedFileInternal(const std::string& path);
    // The open file when it holds the local ID and the ID is not destroyed; else null.
    SerializedFile* GetSerializedFileInternalIfObjectAvailable(int index, SInt64 localID);
    // Opens a file under a path that is not one of the data folder's (bundles, cached streams).
    bool LoadFileStream(const std::string& path, const std::string& absolutePath, int options,
                        UInt32 readOffset = 0, SInt64 readEndOffset = -1);
    bool IsStreamLoaded(const std::string& path);
    bool HasMemoryOrCachedSerializedFile(const std::string& path);
    // Closes the file; its mappings stay, so IDs stay valid and the file reopens on demand.
    void UnloadStream(const std::string& path, bool dropDestroyedList = true);
    void UnloadNonDirtyStreams();
    void UnloadStreams();
    void UnloadMemoryStreams();
    void ResetHighestFileIDAtPath(const std::string& path);

    // --- Objects of a file -------------------------------------------------------------------
    void GetAllFileIDs(const std::string& path, dynamic_array<SInt64, 16>& out);
    void GetInstanceIDsAtPath(const std::string& path, std::set<int>& out);
    void GetInstanceIDsAtPath(const std::string& path, std::vector<int>& out);
    int CountInstanceIDsAtPath(const std::string& path);
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& out);
    int GetSerializedClassID(int instanceID) override;
    int GetClassIDFromPathAndFileID(const std::string& path, SInt64 localID);
    bool IsObjectAvailableDontCheckActualFile(int instanceID);
    bool RemoveObjectsFromPath(const std::string& path);
    bool ReloadFromDisk(Object& object);

    // --- Reading -----------------------------------------------------------------------------
    // Reads one object into the activation queue without integrating it.
    Object* ReadObjectThreaded(int instanceID);
    // Loading thread: reads the listed objects (those neither live nor queued) into the activation
    // queue, then whatever they preallocated. Holds the manager mutex throughout.
    void LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress& progress);
    // Loading thread: reads every object of the file (size -1: localIDs and instanceIDs are
    // ignored) or the listed ones, whose instance IDs are written to instanceIDs. With
    // preallocateIDs the file's objects take one contiguous block, base + 2 x local ID, without
    // remapper entries; they no longer resolve to the file afterwards. 0 on success, 1 when the
    // path has no index or the file does not open.
    int LoadFileCompletelyThreaded(const std::string& path, const SInt64* localIDs, int* instanceIDs,
                                   int size, bool preallocateIDs, LoadProgress& progress);
    // Main thread: reads every object of the file, then registers and wakes them all.
    void LoadFileCompletely(const std::string& path);
    // Moves every queued object / the listed ones into the awake queue.
    void ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& out);
    void ExtractAwakeFromLoadQueue(const int* instanceIDs, int count, AwakeFromLoadQueue& out);
    // Writes the instance ID of every queued entry into the time-slice queue; entries stay queued.
    void ExtractTimeSliceAwakeFromLoadQueue(TimeSliceAwakeFromLoadQueue& out);
    // Called with the integration mutex held; always returns with it released. Registers and wakes
    // one completed object; null when it is absent or not completed.
    Object* IntegrateObjectAndUnlockIntegrationMutexInternal(int instanceID);
    // Called with the integration mutex held; always returns with it released. Registers the
    // entry's object and wakes it; the entry stays queued.
    void RegisterAndAwakeThreadedObjectAndUnlockIntegrationMutexInternal(ThreadedAwakeData& data);
    // Reads what is still unread in the activation queue and integrates all of it.
    void LoadAndIntegrateAllPreallocatedObjects();
    // Extracts the whole activation queue, registers and wakes it.
    void IntegrateAllThreadedObjects();
    Object* GetFromActivationQueue(int instanceID);
    bool HasThreadedObjectsToIntegrate() const;
    // True when some queued entry has not had its read started.
    bool HasPreallocatedObjects();
    // Sets to 0 every ID that is queued or live.
    void CheckInstanceIDsLoaded(int* instanceIDs, int count);
    // The completion of a read for an existing entry: wakes it threaded and marks it completed.
    void PostReadActivationQueue(int instanceID, const TypeTree* oldType, bool checkConsistency);
    // Whole-file loads stop after the current object while set.
    void SetAbortLoading(bool abort) { __atomic_store_n(&m_AbortLoading, abort, __ATOMIC_SEQ_CST); }
    bool IsAbortLoading() const { return __atomic_load_n(&m_AbortLoading, __ATOMIC_SEQ_CST); }

    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }

    // Binds a script component produced from a file to its script before its fields are read:
    // the script's instance ID and the script itself when it is loaded or queued (else null).
    // Installed by the scripting host; without it components keep only their native fields.
    typedef void BindScriptComponentFunc(Object& scriptComponent, int scriptInstanceID, Object* script);
    static void SetBindScriptComponentFunc(BindScriptComponentFunc* func);

    struct StreamNameSpace
    {
        SerializedFile* stream = nullptr;
        SInt64 highestID = 0;
        std::vector<SInt64>* destroyedObjects = nullptr; // created on first use
    };

  protected:
    // Appends the stream entry of a new file index; subclasses call it when they create one.
    void AddStream();

  private:
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    struct ActivationQueue;

    // 0 for file index -1 or when the ID space is used up.
    int AssignInstanceID(const SerializedObjectIdentifier& identifier);
    bool ResolveInstanceID(int instanceID, SerializedObjectIdentifier& out);
    void PostLoadStreamNameSpace(int index);
    void ReleaseStream(int index);
    bool IsDestroyed(int index, SInt64 localID);
    Object* ProduceObjectInternal(int fileIndex, SerializedFile& file, SInt64 localID, int instanceID);
    ThreadedAwakeData* CreateThreadActivationQueueEntry(int fileIndex, SerializedFile& file, SInt64 localID,
                                                        int instanceID, bool loadStarted);
    // Resolves the ID to its file and queues an entry for it; null when the ID is unmapped, its
    // file does not hold it or it cannot be produced.
    ThreadedAwakeData* QueueObjectOfInstanceID(int instanceID, bool loadStarted,
                                               SerializedObjectIdentifier& identifier, SerializedFile*& file);
    void ReadAndActivateObjectThreaded(int instanceID, Object* object,
                                       const SerializedObjectIdentifier& identifier, SerializedFile& file,
                                       bool isPersistent);
    void LoadRemainingPreallocatedObjectsInternal();
    // Takes an object produced for a reference whose data could not be read out of the queue and
    // off the component list of any queued game object that took it, and destroys it: nothing
    // sees an object that was never read.
    void DropUnreadObject(int instanceID);
    // Whether the ID belongs to the file of an open preallocated range.
    bool IsInPreallocatedRange(int instanceID) const;

    // The remapper: both maps hold the same pairs.
    std::map<SerializedObjectIdentifier, int> m_SerializedToInstanceID;
    std::map<int, SerializedObjectIdentifier> m_InstanceIDToSerialized;
    int m_HighestMappedInstanceID;
    // The preallocated range of a whole-scene load; file index -1 when none is open.
    int m_PreallocatedBase;
    int m_PreallocatedEnd;
    int m_PreallocatedFileIndex;
    bool m_AbortLoading;

    std::deque<StreamNameSpace> m_Streams; // entries keep their addresses as paths are added
    std::vector<std::map<int, int>> m_GlobalToLocalNameSpace; // per file index
    std::vector<std::map<int, int>> m_LocalToGlobalNameSpace; // per file index
    std::vector<bool> m_OpenedAsStream;                       // per file index
    int m_ActiveNameSpace[kNameSpaceCount];
    std::vector<std::pair<std::string, std::string>> m_PathRemap; // sorted case-insensitively
    std::set<std::string> m_StreamPaths;                          // guarded by m_StreamPathsMutex
    int m_CacheCount;

    Mutex m_Mutex;            // the remapper, streams, name spaces and every file read
    Mutex m_IntegrationMutex; // the activation queue
    Mutex m_StreamPathsMutex;
    ActivationQueue* m_ActivationQueue; // guarded by m_IntegrationMutex
};

// The installed manager; callers rely on it from start-up to shutdown.
PersistentManager& GetPersistentManager();
// The installed manager or null.
PersistentManager* GetPersistentManagerPtr();
// Makes manager the global one (not owned); null removes it. The manager's constructor and
// CleanupPersistentManager call it.
void SetPersistentManager(PersistentManager* manager);
// Destroys the global manager, clears the global and cleans up the asynchronous read manager.
void CleanupPersistentManager();
