#pragma once

// What the object model asks of the persistent manager, which maps positive instance IDs to
// objects in serialized files. The object model holds only this interface; the serialization
// layer installs its manager with SetPersistentManager when it starts. Until then a manager
// that knows no files answers: nothing can be read or loaded.

#include <cstddef>
#include <cstdint>
#include <string>

class Object;
enum AwakeFromLoadMode : int;
template <class T, size_t Align> class dynamic_array;

// A reference as stored in a file: an index into the referencing file's external references
// (0 for the file itself) and the object's local ID within that file.
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex;
    int64_t localIdentifierInFile;

    LocalSerializedObjectIdentifier()
        : localSerializedFileIndex(0)
        , localIdentifierInFile(0)
    {
    }
};

enum UnpersistMode
{
    kDontDestroyFromFile = 0, // forget the mapping, keep the object's entry in its file
    kDestroyFromFile = 1,     // also remove the object's entry from its file
};

class PersistentManager
{
  public:
    virtual ~PersistentManager();

    // The object of an instance ID, read from its file when it is not loaded; null when no
    // file holds it.
    virtual Object* ReadObject(int instanceID, AwakeFromLoadMode mode);
    // Loading thread: the object produced by class ID but not yet read.
    virtual Object* PreallocateObjectThreaded(int instanceID);
    // An object the loading thread produced but has not registered yet; starts no read.
    virtual Object* GetPartiallyLoadedObject(int instanceID);
    // Whether a known file holds a producible object for the ID.
    virtual bool IsObjectAvailable(int instanceID);
    // Forgets the ID's file mapping (and with kDestroyFromFile its file entry) and clears the
    // loaded object's persistent bit; nothing for a loaded object that is not persistent.
    virtual void MakeObjectUnpersistent(int instanceID, UnpersistMode mode);
    virtual void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                                     LocalSerializedObjectIdentifier& out);
    virtual void
    LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier,
                                                        int& out);

    // The manager's recursive lock; taken before the object-creation lock where both are held.
    virtual void Lock();
    virtual void Unlock();
    // Appends the local file ID and class ID of every object of the serialized file at path, in
    // the file's order; nothing when the path is not a known file.
    virtual void GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<int64_t, 16>& fileIDs,
                                                  dynamic_array<int, 16>& classIDs);
    // The instance ID of an object of a file, assigned when it has none yet; 0 for an unknown path.
    virtual int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t fileID);
    // The global managers are loaded: new positive instance IDs start at 10000 at the earliest,
    // and the object model is told (Object::DoneLoadingManagers).
    virtual void DoneLoadingManagers();
    // The class ID the object's file records, without loading it; -1 when unmapped or unavailable.
    virtual int GetSerializedClassID(int instanceID);
    // Makes path (compared without regard to case) open absolutePath; a second remap of a path is
    // ignored and an empty absolutePath removes the remap.
    virtual void SetPathRemap(const std::string& path, const std::string& absolutePath);
};

// Never null: the installed manager, else the one that knows no files.
PersistentManager& GetPersistentManager();
// Installs the manager the object model asks (not owned); null restores the default.
void SetPersistentManager(PersistentManager* manager);
