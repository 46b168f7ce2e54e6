#pragma once

// What the object model asks of the persistent manager, which maps positive instance IDs to
// objects in serialized files. The object model holds only this interface; the serialization
// layer installs its manager with SetPersistentManager when it starts. Until then a manager
// that knows no files answers: nothing can be read or loaded.

#include <cstdint>

class Object;
enum AwakeFromLoadMode : int;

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
};

// Never null: the installed manager, else the one that knows no files.
PersistentManager& GetPersistentManager();
// Installs the manager the object model asks (not owned); null restores the default.
void SetPersistentManager(PersistentManager* manager);
