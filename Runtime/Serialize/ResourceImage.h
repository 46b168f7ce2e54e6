#pragma once

// A side file of bulk data next to a serialized file: containers marked in the stream as
// resource-image data hold their element count and a byte offset into it instead of their
// elements.

#include "Runtime/Utilities/Types.h"

#include <string>

class ResourceImage
{
  public:
    // streamed: only the path is kept (the data is streamed later); otherwise the whole file is
    // read into one allocation (empty when it cannot be read).
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Null when offset + size lies outside the data.
    UInt8* Fetch(UInt32 offset, UInt32 size) const;
    UInt8* GetData() const { return m_Data; }
    UInt32 GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

  private:
    UInt8* m_Data;
    UInt32 m_Size;
    std::string m_Path;
};

struct ResourceImageGroup
{
    enum
    {
        kImageCount = 3
    };
    ResourceImage* resourceImages[kImageCount] = {nullptr, nullptr, nullptr};
};

struct StreamingInfo
{
    UInt32 offset = 0;
    UInt32 size = 0;
    std::string path;
};
