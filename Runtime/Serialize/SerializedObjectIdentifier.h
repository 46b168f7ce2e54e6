#pragma once

// How objects of serialized files are named: globally (the persistent manager's file index and
// the object's local ID in that file), as stored inside a file (an index into that file's
// external references), and the reference from one file to another.

#include "Runtime/Utilities/OrvexGUID.h"
#include "Runtime/Utilities/Types.h"

#include <string>

// A reference as stored in a file: an index into the referencing file's external references
// (0 for the file itself) and the object's local ID within that file (0 for a null reference).
struct LocalSerializedObjectIdentifier
{
    SInt32 localSerializedFileIndex;
    SInt64 localIdentifierInFile;

    LocalSerializedObjectIdentifier()
        : localSerializedFileIndex(0)
        , localIdentifierInFile(0)
    {
    }
};

// The global identity of an object in serialized data: file index -1 is no file.
struct SerializedObjectIdentifier
{
    SInt32 serializedFileIndex;
    SInt64 localIdentifierInFile;

    SerializedObjectIdentifier()
        : serializedFileIndex(-1)
        , localIdentifierInFile(0)
    {
    }
    SerializedObjectIdentifier(SInt32 fileIndex, SInt64 localID)
        : serializedFileIndex(fileIndex)
        , localIdentifierInFile(localID)
    {
    }
    bool operator<(const SerializedObjectIdentifier& o) const
    {
        if (serializedFileIndex != o.serializedFileIndex)
            return serializedFileIndex < o.serializedFileIndex;
        return localIdentifierInFile < o.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex &&
               localIdentifierInFile == o.localIdentifierInFile;
    }
};

// A reference from one serialized file to another.
struct FileIdentifier
{
    std::string pathName;
    SInt32 type;
    OrvexGUID guid;

    FileIdentifier()
        : type(0)
    {
    }
    explicit FileIdentifier(const std::string& path, SInt32 referenceType = 0,
                            const OrvexGUID& id = OrvexGUID())
        : pathName(path)
        , type(referenceType)
        , guid(id)
    {
    }
};

enum UnpersistMode : int
{
    kDontDestroyFromFile = 0, // forget the mapping, keep the object's entry in its file
    kDestroyFromFile = 1,     // also count the object as absent from its file
};
