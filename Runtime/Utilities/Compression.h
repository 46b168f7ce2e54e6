#pragma once

#include "Runtime/Allocator/MemoryLabels.h"

// The kind of compression recorded for a block of data.
enum CompressionType
{
    kCompressionNone = 0 // stored as it is
};

// Block codecs. The player ships none, so callers copy type-0 data as it is and cannot read or
// write any other type.
class Compressor
{
  public:
    virtual ~Compressor() {}
};

class Decompressor
{
  public:
    virtual ~Decompressor() {}
};

// A new codec for type, allocated with label and owned by the caller; null when unsupported
// (every type here).
Compressor* CreateCompressor(CompressionType type, MemLabelId label);
Decompressor* CreateDecompressor(CompressionType type, MemLabelId label);
