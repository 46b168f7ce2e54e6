/*
 * Hands out codecs through two replaceable function pointers that start null, so each create call
 * answers null until a factory is installed.
 */
#include "Runtime/Utilities/Compression.h"

namespace
{
// Set only by tests, before the codecs are asked for.
CompressorFactory s_CompressorFactory = nullptr;
DecompressorFactory s_DecompressorFactory = nullptr;
} // namespace

Compressor* CreateCompressor(CompressionType type, MemLabelId label)
{
    // Each pointer is tested on its own, so compressors can be available while decompressor
    // requests still answer null.
    return s_CompressorFactory != nullptr ? s_CompressorFactory(type, label) : nullptr;
}

Decompressor* CreateDecompressor(CompressionType type, MemLabelId label)
{
    return s_DecompressorFactory != nullptr ? s_DecompressorFactory(type, label) : nullptr;
}

void SetCodecFactoriesForTests(CompressorFactory compressors, DecompressorFactory decompressors)
{
    s_CompressorFactory = compressors;
    s_DecompressorFactory = decompressors;
}
