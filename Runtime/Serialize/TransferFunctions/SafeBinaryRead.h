#pragma once

// Stand-in for the type-checked reader: it reads the current streamed layout and answers the
// version queries for the version the caller says the data was stored with. The reader that walks
// the file's own type tree replaces it here.

#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

class SafeBinaryRead : public StreamedBinaryRead<false>
{
  public:
    SafeBinaryRead(const void* data, size_t size, int flags, int storedVersion)
        : StreamedBinaryRead<false>(data, size, flags)
        , m_StoredVersion(storedVersion)
    {
    }

    bool IsOldVersion(int version) const { return m_StoredVersion == version; }
    bool IsVersionSmallerOrEqual(int version) const { return m_StoredVersion <= version; }

  private:
    int m_StoredVersion; // of the object being read
};
