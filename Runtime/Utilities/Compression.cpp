#include "Runtime/Utilities/Compression.h"

Compressor* CreateCompressor(CompressionType, MemLabelId)
{
    return nullptr;
}

Decompressor* CreateDecompressor(CompressionType, MemLabelId)
{
    return nullptr;
}
