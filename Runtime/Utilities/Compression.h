#pragma once

#include "Runtime/Allocator/MemoryLabels.h"

#include <cstddef>

// The kind of compression recorded for a block of data. Archives keep one decompressor per code,
// so codes 0 to kCompressionTypeCount - 1 are the valid range.
enum CompressionType
{
    kCompressionNone = 0,      // stored as it is
    kCompressionWebStream = 1, // the codec of compressed streamed web containers
    kCompressionCodec2 = 2,
    kCompressionCodec3 = 3,
    kCompressionCodec4 = 4,
    kCompressionTypeCount = 5
};

// Block codecs. The player ships none (both factories answer null), so callers copy type-0 data
// as it is and cannot read or write any other type. In/out sizes hold the room (or the bytes
// offered) on entry and the bytes produced (or consumed) on return.
class Compressor
{
  public:
    virtual ~Compressor() {}
    // destination size: capacity in, bytes produced out. False when the data does not fit.
    virtual bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                          int level)
    {
        return false;
    }
    virtual bool CreateStreamContext(void** context) { return false; }
    virtual void ReleaseStreamContext(void* context) {}
    // With final set, flushes what the context still holds; called until it produces nothing.
    virtual bool CompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                                size_t* destinationSize, bool final)
    {
        return false;
    }
};

class Decompressor
{
  public:
    virtual ~Decompressor() {}
    virtual bool Decompress(const void* source, size_t* sourceSize, void* destination,
                            size_t* destinationSize)
    {
        return false;
    }
    virtual bool CreateStreamContext(void** context) { return false; }
    virtual void ReleaseStreamContext(void* context) {}
    // final: the source holds the last stored bytes of the stream.
    virtual bool DecompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize, bool final)
    {
        return false;
    }
};

// A new codec for type, allocated with label and owned by the caller (ORVEX_DELETE with the same
// label); null when unsupported (every type, unless a test installed factories).
Compressor* CreateCompressor(CompressionType type, MemLabelId label);
Decompressor* CreateDecompressor(CompressionType type, MemLabelId label);

// Tests: codecs to answer in place of none; null restores the player's (none).
typedef Compressor* (*CompressorFactory)(CompressionType type, MemLabelId label);
typedef Decompressor* (*DecompressorFactory)(CompressionType type, MemLabelId label);
void SetCodecFactoriesForTests(CompressorFactory compressors, DecompressorFactory decompressors);
