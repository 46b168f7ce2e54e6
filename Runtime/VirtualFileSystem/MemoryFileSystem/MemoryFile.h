#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class MemoryFileData;

// An open memory file: one reference to the content, so the bytes stay readable after the file's
// node is deleted. Permissions as in FilePermission; the position starts at 0.
class MemoryFile
{
  public:
    // Takes a reference to data; without data the file makes an empty multi-block content of its
    // own under label.
    MemoryFile(MemLabelId label, MemoryFileData* data, FilePermission permission);
    virtual ~MemoryFile();

    virtual bool IsOpen() const { return m_Data != nullptr; }
    virtual bool Close();
    virtual bool Read(UInt64 position, UInt64 size, void* destination, UInt64* read);
    virtual bool Read(UInt64 size, void* destination, UInt64* read);
    virtual bool Write(UInt64 position, UInt64 size, const void* source, UInt64* written);
    // Also in append mode writing continues from the current position.
    virtual bool Write(UInt64 size, const void* source, UInt64* written);
    // Origin kEnd counts the offset back from the end. A target beyond the size fails and leaves
    // the position.
    virtual bool Seek(SInt64 offset, FileOrigin origin);
    virtual UInt64 Position() const { return m_Position; }
    // The position is left as it is.
    virtual bool SetLength(UInt64 length);
    virtual UInt64 Size() const;
    virtual bool Flush() { return true; }

  private:
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    MemoryFileData* m_Data; // one reference while open; null once closed
    FilePermission m_Permission;
    UInt64 m_Position;
};
