/*
 * Reads a side file whole into one aligned block, or leaves the image empty on failure, and hands
 * out range-checked pointers that die with the image.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"

ResourceImage::ResourceImage(const std::string& path, bool streamed)
    : m_Data(nullptr)
    , m_Size(0)
    , m_Path(path)
{
    if (streamed)
        return;
    const int length = GetFileLength(path);
    if (length <= 0)
        return;
    m_Data = (UInt8*)ORVEX_MALLOC_ALIGNED(kMemResource, (size_t)length, 16);
    if (m_Data == nullptr)
        return;
    if (!ReadFromFile(path, m_Data, 0, length))
    {
        ORVEX_FREE(kMemResource, m_Data);
        m_Data = nullptr;
        return;
    }
    m_Size = (UInt32)length;
}

ResourceImage::~ResourceImage()
{
    if (m_Data != nullptr)
        ORVEX_FREE(kMemResource, m_Data);
}

UInt8* ResourceImage::Fetch(UInt32 offset, UInt32 size) const
{
    // Subtracting avoids a wrapping sum: with m_Size 100, offset 90 and size 20 fail because 20 >
    // 10.
    if (m_Data == nullptr || offset > m_Size || size > m_Size - offset)
        return nullptr;
    return m_Data + offset;
}
