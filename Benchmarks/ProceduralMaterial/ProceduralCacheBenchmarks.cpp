// Reading a fully cached procedural material (one 512 x 512 RGBA32 output with its 10 levels)
// through the material's cache step, beside fread of the same file into a buffer.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Prepares, once and outside the timed loops, a material whose single output is already in the
// cache. It also keeps the path and the texel byte count of the cached file, so that the fread
// peers can read the same data.
struct CachedMaterial
{
    CachedMaterial()
    {
        // A writable array is required, because mkdtemp replaces the six X characters in place.
        char folder[] = "/tmp/orvex-cache-bench-XXXXXX";
        home = mkdtemp(folder);
        // HOME is redirected before the file system and the caching manager start, so that a path
        // they derive from it falls in the temporary folder. The last argument overwrites a value
        // already set.
        setenv("HOME", home.c_str(), 1);
        FileSystem::Start();
        BaseObjectManager::StaticInitialize();
        ProceduralTexture::RegisterClass();
        ProceduralMaterial::RegisterClass();
        GetCachingManagerPath("Bench", true);
        GetCachingManager().SetCurrentCache("Bench", LLONG_MAX, false);
        material = static_cast<ProceduralMaterial*>(
            Object::Produce(ProceduralMaterial::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        texture = static_cast<ProceduralTexture*>(
            Object::Produce(ProceduralTexture::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        texture->Reset();
        texture->SetSubstanceFormat(kSubstanceOutputFormatRaw);
        texture->FixNormalUsageAndFormatAtRuntime();
        texture->SetSubstanceTextureUID(((UInt64)7 << 32) | 7);
        material->SetLoadingBehavior(kProceduralCacheInputs);
        // 9 is the base-2 logarithm of 512, the side given to level 0 of the record below, so the
        // two have to change together.
        material->SetSize(9, 9);
        material->GetTexturePointers().push_back(texture);
        SubstanceTexture_ record = {};
        // The offset of level 10 is the size of levels 0 to 9 before it. For 512 down to 1 that is
        // 349,525 texels, or 1,398,100 bytes at 4 bytes each.
        bytes = CalculateMipMapOffset(512, 512, kTexFormatRGBA32, 10);
        record.buffer = SubstanceSystem::OnMalloc(bytes, 16);
        memset(record.buffer, 0x5A, bytes);
        record.level0Width = record.level0Height = 512;
        record.mipmapCount = 10;
        std::map<ProceduralTexture*, SubstanceTexture_> outputs = {{texture, record}};
        // Handing over the finished texels fills the cache that the benchmarks read. The buffer
        // still belongs to this constructor, which frees it only after the call returns.
        material->PostProcess(outputs, {});
        SubstanceSystem::OnFree(record.buffer);
        path = material->GetCacheFolder() + "/" + ProceduralMaterial::GetCacheFilename(*texture);
    }
    std::string home, path;
    size_t bytes = 0;
    ProceduralMaterial* material = nullptr;
    ProceduralTexture* texture = nullptr;
};

// The function-local static is built by the first benchmark that asks for it and then shared, so
// the set-up runs once whichever benchmarks are selected.
CachedMaterial& Cached()
{
    static CachedMaterial cached;
    return cached;
}

void BM_ProceduralCacheRead512Orvex(benchmark::State& state)
{
    CachedMaterial& cached = Cached();
    for (auto _ : state)
    {
        // A fresh set per iteration makes PreProcess start from nothing served; reusing one would
        // carry over the previous pass's entries.
        std::set<unsigned int> served;
        benchmark::DoNotOptimize(cached.material->PreProcess(served));
    }
}

void BM_ProceduralCacheRead512Fread(benchmark::State& state)
{
    CachedMaterial& cached = Cached();
    for (auto _ : state)
    {
        FILE* file = fopen(cached.path.c_str(), "rb");
        // The request is 16 bytes larger than the texel data, and fread simply returns what the
        // file holds. Allocation, open and close are inside the timing on purpose of comparison
        // with a whole cache step.
        void* buffer = SubstanceSystem::OnMalloc(cached.bytes + 16, 16);
        benchmark::DoNotOptimize(fread(buffer, 1, cached.bytes + 16, file));
        SubstanceSystem::OnFree(buffer);
        fclose(file);
    }
}
// The same read with the info file that lists the cache's files read first, as the cache step
// must: the floor our side stands on.
void BM_ProceduralCacheRead512FreadWithInfoFile(benchmark::State& state)
{
    CachedMaterial& cached = Cached();
    const std::string info = cached.material->GetCacheFolder() + "/__info";
    // At most 4,096 bytes of the listing are read, into a buffer that is reused, so this adds one
    // open, read and close to the plain fread case.
    char listing[4096];
    for (auto _ : state)
    {
        FILE* list = fopen(info.c_str(), "rb");
        benchmark::DoNotOptimize(fread(listing, 1, sizeof(listing), list));
        fclose(list);
        FILE* file = fopen(cached.path.c_str(), "rb");
        void* buffer = SubstanceSystem::OnMalloc(cached.bytes + 16, 16);
        benchmark::DoNotOptimize(fread(buffer, 1, cached.bytes + 16, file));
        SubstanceSystem::OnFree(buffer);
        fclose(file);
    }
}
} // namespace

BENCHMARK(BM_ProceduralCacheRead512Orvex)->Name("ProceduralCacheRead512/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProceduralCacheRead512Fread)->Name("ProceduralCacheRead512/Fread")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProceduralCacheRead512FreadWithInfoFile)->Name("ProceduralCacheRead512/FreadWithInfoFile")->Unit(benchmark::kMicrosecond);
