/*
 * Packs bytes into pairs of run length and byte and unpacks them again, either a whole block in
 * one call or a stream whose state is kept in a heap context between calls. Installing the two
 * factories makes the engine's compression code build these classes in place of its own. A stream
 * needs its context created first, then passed to each stream call, then released through the same
 * kind of object. Both decoding paths and the context helpers update one shared set of counters,
 * whichever codec object is used.
 */
#pragma once

// A run-length codec (pairs of count 1..255 and byte) for the archive tests and the fuzz target:
// the player ships no codec, and this one makes the compressed block and stream paths run. The
// counters let tests see how often blocks were decompressed and whether stream contexts leak.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Compression.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace RunLengthTestCodec
{
struct Counters
{
    // Raised on entry to both decoders, before the input is checked, so failed calls count too.
    // Nothing here resets it, so compare values taken before and after.
    std::atomic<int> decompressCalls{0};
    std::atomic<int> liveContexts{0};
};
// The static inside an inline function is one object for all translation units, so tests read the
// same counters the codec updates.
inline Counters& GetCounters()
{
    static Counters counters;
    return counters;
}

// One struct serves both directions. For the decompressor, count above zero without haveCount
// means bytes are being given out, and with haveCount it means the value byte is still awaited.
struct StreamState
{
    uint8_t value = 0;
    uint32_t count = 0;     // compressor: the run not yet written; decompressor: bytes still to give
    bool haveCount = false; // decompressor: a pair's count arrived without its byte
};

inline bool CreateContext(void** context)
{
    *context = new StreamState();
    GetCounters().liveContexts++;
    return true;
}

inline void ReleaseContext(void* context)
{
    delete static_cast<StreamState*>(context);
    GetCounters().liveContexts--;
}

class RunLengthCompressor : public Compressor
{
  public:
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                  int level) override
    {
        const uint8_t* in = static_cast<const uint8_t*>(source);
        uint8_t* out = static_cast<uint8_t*>(destination);
        size_t produced = 0;
        for (size_t i = 0; i < sourceSize;)
        {
            // A run stops at 255 so that its length fits one byte: 300 equal bytes become the
            // pairs 255 and 45, four bytes in all.
            size_t run = 1;
            while (i + run < sourceSize && run < 255 && in[i + run] == in[i])
                ++run;
            // Room for a whole pair is checked first. On failure the destination may already hold
            // earlier pairs, but destinationSize keeps the caller's value.
            if (produced + 2 > *destinationSize)
                return false;
            out[produced++] = (uint8_t)run;
            out[produced++] = in[i];
            i += run;
        }
        *destinationSize = produced;
        return true;
    }
    bool CreateStreamContext(void** context) override { return CreateContext(context); }
    void ReleaseStreamContext(void* context) override { ReleaseContext(context); }
    bool CompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                        size_t* destinationSize, bool final) override
    {
        StreamState& s = *static_cast<StreamState*>(context);
        const uint8_t* in = static_cast<const uint8_t*>(source);
        uint8_t* out = static_cast<uint8_t*>(destination);
        size_t consumed = 0, produced = 0;
        // Two free bytes are required even when the next byte would only lengthen the run, so a
        // full destination stops the intake and sourceSize reports how much was taken.
        while (consumed < *sourceSize && produced + 2 <= *destinationSize)
        {
            const uint8_t b = in[consumed];
            // The pending run is written without consuming b, which the next pass sees with count
            // 0. For "aab" the count reaches 2, then 2 and 'a' are written, then 'b' starts a new
            // run.
            if (s.count > 0 && (b != s.value || s.count == 255))
            {
                out[produced++] = (uint8_t)s.count;
                out[produced++] = s.value;
                s.count = 0;
                continue;
            }
            s.value = b;
            ++s.count;
            ++consumed;
        }
        // The last run stays in the context until a final call, because more equal bytes may
        // follow in the next chunk. Without room for the pair it stays pending for a later final
        // call.
        if (final && s.count > 0 && produced + 2 <= *destinationSize)
        {
            out[produced++] = (uint8_t)s.count;
            out[produced++] = s.value;
            s.count = 0;
        }
        *sourceSize = consumed;
        *destinationSize = produced;
        return true;
    }
};

class RunLengthDecompressor : public Decompressor
{
  public:
    bool Decompress(const void* source, size_t* sourceSize, void* destination,
                    size_t* destinationSize) override
    {
        GetCounters().decompressCalls++;
        const uint8_t* in = static_cast<const uint8_t*>(source);
        uint8_t* out = static_cast<uint8_t*>(destination);
        if (*sourceSize % 2 != 0)
            return false;
        size_t produced = 0;
        for (size_t i = 0; i < *sourceSize; i += 2)
        {
            // The compressor never writes a zero count, so one marks bad data. The size test comes
            // before memset so that a run cannot go past the destination.
            if (in[i] == 0 || produced + in[i] > *destinationSize)
                return false;
            memset(out + produced, in[i + 1], in[i]);
            produced += in[i];
        }
        *destinationSize = produced;
        return true;
    }
    bool CreateStreamContext(void** context) override { return CreateContext(context); }
    void ReleaseStreamContext(void* context) override { ReleaseContext(context); }
    bool DecompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, bool final) override
    {
        GetCounters().decompressCalls++;
        StreamState& s = *static_cast<StreamState*>(context);
        const uint8_t* in = static_cast<const uint8_t*>(source);
        uint8_t* out = static_cast<uint8_t*>(destination);
        size_t consumed = 0, produced = 0;
        for (;;)
        {
            if (s.count > 0 && !s.haveCount)
            {
                // The rest of the run stays in count, and the next call goes on from there before
                // it reads any input.
                if (produced == *destinationSize)
                    break;
                out[produced++] = s.value;
                --s.count;
                continue;
            }
            if (consumed == *sourceSize)
                break;
            const uint8_t b = in[consumed++];
            if (!s.haveCount)
            {
                if (b == 0)
                    return false;
                // A pair may be split between two calls, so the count is kept here until its byte
                // arrives.
                s.count = b;
                s.haveCount = true;
            }
            else
            {
                s.value = b;
                s.haveCount = false;
            }
        }
        *sourceSize = consumed;
        *destinationSize = produced;
        return true;
    }
};

// Factories for SetCodecFactoriesForTests: every code but 0 answers the run-length codec.
inline Compressor* CreateCompressor(CompressionType type, MemLabelId label)
{
    return type == kCompressionNone ? nullptr : ORVEX_NEW(RunLengthCompressor, label)();
}
inline Decompressor* CreateDecompressor(CompressionType type, MemLabelId label)
{
    return type == kCompressionNone ? nullptr : ORVEX_NEW(RunLengthDecompressor, label)();
}

// Installs the codec for one scope.
struct ScopedInstall
{
    ScopedInstall() { SetCodecFactoriesForTests(CreateCompressor, CreateDecompressor); }
    // Puts in nulls, not the factories set before, so an inner scope that ends also removes the
    // codec of an outer one.
    ~ScopedInstall() { SetCodecFactoriesForTests(nullptr, nullptr); }
};
} // namespace RunLengthTestCodec
