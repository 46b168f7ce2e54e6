// The realtime GI runtime's per-frame update of a steady scene: 1,000 loaded systems in 16 atlases
// whose lighting no longer changes, beside a plain loop comparing the 1,000 loaded hashes with the
// 1,000 wanted ones (std::equal), the least a frame could do to learn that nothing changed.

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Times the realtime GI runtime's frame update on a settled synthetic scene, against a straight
// comparison of two hash lists of the same length. Building the scene brings up the device, the
// lightmap settings and the runtime in that order, then loads generated blocks and runs frames
// until nothing is left to change. Both benchmarks share that one scene, built on first use and
// kept for the life of the process. A failed build leaves a text in its error string, and each
// benchmark then skips with that text instead of timing anything.
void InstallGIClasses();

namespace
{
const int kPostUpdateSystems = 1000;
// 1,000 systems dealt over 16 atlases put 63 in atlases 0 to 7 and 62 in the others, so the 64
// slots of an atlas suffice. More than 1,024 systems would need a larger atlas side or more
// atlases.
const int kPostUpdateAtlases = 16;
const int kPostUpdateSide = 4;       // each system's output
const int kPostUpdatePerRow = 8;     // systems per atlas row
const int kPostUpdateAtlasSide = 32; // 8 × 8 systems of 4² texels

// Makes a distinct, repeatable hash from the index, low byte first, and a kind byte: index 999
// gives bytes 0xE7 and 0x03. Two bytes hold indices up to 65,535. The kind keeps the input,
// radiosity and atlas hashes of one index apart.
Hash128 PostUpdateKey(int i, UInt8 kind)
{
    Hash128 hash;
    hash.hashData.bytes[0] = (UInt8)(i & 0xFF);
    hash.hashData.bytes[1] = (UInt8)(i >> 8);
    hash.hashData.bytes[2] = kind;
    return hash;
}

struct GIPostUpdateScene
{
    // Stays null when the build stops before the settings are produced, which is why the accessor
    // tests it.
    LightmapSettings* settings = nullptr;
    std::vector<Hash128> loaded, wanted;
    // Empty means the scene is ready to be timed.
    std::string error;

    GIPostUpdateScene()
    {
        // The final 0 keeps a value the environment already has. Both variables must be set before
        // the device is created, because Mesa reads them as it starts.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        InstallGIClasses();
        InitializeCameraBenchmarkEngine();
        if (!FileSystemIsMounted())
            FileSystem::Start();
        GfxDeviceGL* device = CreateGLGfxDevice();
        if (device == nullptr)
        {
            error = "no OpenGL device";
            return;
        }
        SetGfxDevice(device);
        // Null if nothing was produced or the object is of another type; one check below covers
        // both.
        settings = dynamic_cast<LightmapSettings*>(
            Object::Produce(LightmapSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        if (settings == nullptr)
        {
            error = "no lightmap settings";
            return;
        }
        settings->Reset();
        settings->SetGIWorkflowMode(0); // not the legacy one, which loads no realtime GI
        settings->m_GISettings.m_EnableRealtimeLightmaps = true;
        // The settings are filled in and put in the context before the runtime is initialised and
        // the scene loaded.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        if (!EnlightenRuntimeManager::IsAvailable())
            EnlightenRuntimeManager::InitializeClass();
        Load();
    }

    // Writes the systems' blocks into a scratch cache folder, loads the scene from it and removes
    // the folder; then runs frames until the kit has nothing left to change.
    void Load()
    {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/orvex-gipostupdate-XXXXXX";
        char previous[4096];
        // The order matters: the old directory is recorded before chdir leaves it. The scratch
        // folder becomes current because WriteFile creates its subfolders relative to the working
        // directory.
        if (mkdtemp(folder) == nullptr || getcwd(previous, sizeof(previous)) == nullptr || chdir(folder) != 0)
        {
            error = "no scratch folder";
            return;
        }
        std::vector<std::string> files;
        std::vector<std::string> folders;
        EnlightenSceneMapping mapping;
        for (int i = 0; i < kPostUpdateSystems; ++i)
        {
            const Hash128 input = PostUpdateKey(i, 0xA0), radiosity = PostUpdateKey(i, 0xC0);
            WriteSystem(input, radiosity, files, folders);
            // Systems are dealt round-robin. System 999 goes to atlas 7, slot 62, which is column
            // 6 of row 7, so its offset is (24, 28) and its 4 texels end at (28, 32), inside the
            // atlas.
            const int atlas = i % kPostUpdateAtlases, slot = i / kPostUpdateAtlases;
            EnlightenSystemInformation system;
            system.atlasIndex = atlas;
            system.atlasOffsetX = (slot % kPostUpdatePerRow) * kPostUpdateSide;
            system.atlasOffsetY = (slot / kPostUpdatePerRow) * kPostUpdateSide;
            system.inputSystemHash = input;
            system.radiositySystemHash = radiosity;
            mapping.m_Systems.push_back(system);
        }
        // The systems grouped by atlas, as the mapping lists them.
        std::stable_sort(mapping.m_Systems.begin(), mapping.m_Systems.end(),
                         [](const EnlightenSystemInformation& a, const EnlightenSystemInformation& b)
                         { return a.atlasIndex < b.atlasIndex; });
        for (int atlas = 0; atlas < kPostUpdateAtlases; ++atlas)
        {
            EnlightenSystemAtlasInformation info;
            info.atlasSize = kPostUpdateAtlasSide;
            // An index into the sorted list, so this search has to follow the sort. Atlas 1 starts
            // at 63 and atlas 8 at 504.
            info.firstSystemId = 0;
            for (size_t s = 0; s < mapping.m_Systems.size(); ++s)
                if (mapping.m_Systems[s].atlasIndex == atlas)
                {
                    info.firstSystemId = (int)s;
                    break;
                }
            info.atlasHash = PostUpdateKey(atlas, 0xE0);
            mapping.m_SystemAtlases.push_back(info);
        }
        // Runs once both lists are complete, and before the settings receive the mapping.
        mapping.BuildRemapTables();
        settings->SetEnlightenSceneMapping(mapping);
        // Has to run while the blocks exist and the scratch folder is current; the cleanup starts
        // right after it.
        GISceneManager::Get().SceneLoadedRuntime();
        for (const std::string& file : files)
            unlink(file.c_str());
        // rmdir removes only empty folders, so the files go first, then the subfolders, and the
        // scratch folder last, once the process has left it.
        for (const std::string& sub : folders)
            rmdir(sub.c_str());
        if (chdir(previous) != 0 || rmdir(folder) != 0)
            error = "the scratch folder stayed";

        EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
        // Capped at 100 frames so that a scene that never converges ends in an error instead of a
        // hang.
        for (int frame = 0; frame < 100 && !runtime.IsConverged(); ++frame)
            runtime.PostUpdate();
        // One more frame after convergence; the check below then asks again whether the runtime is
        // still converged.
        runtime.PostUpdate();
        if (runtime.GetLoadedSystems().size() != (size_t)kPostUpdateSystems ||
            runtime.GetSystemAtlases().size() != (size_t)kPostUpdateAtlases || !runtime.IsConverged())
            error = "the scene did not load or settle: " + std::to_string(runtime.GetLoadedSystems().size()) +
                    " systems, " + std::to_string(runtime.GetSystemAtlases().size()) + " atlases, " +
                    (runtime.IsConverged() ? "converged" : "not converged");
        for (const LoadedSystemData& system : runtime.GetLoadedSystems())
            loaded.push_back(system.hash);
        // An exact copy, so the comparison in the peer finds no difference and reads all the
        // hashes rather than stopping early.
        wanted = loaded;
    }

    static void WriteFile(const Hash128& hash, const char* extension, const std::vector<UInt8>& bytes,
                          std::vector<std::string>& files, std::vector<std::string>& folders)
    {
        const std::string path = GICache::GetCachePath(hash, extension);
        const std::string sub = path.substr(0, 2);
        // mkdir fails when an earlier block already made the folder, so each one is listed once
        // for removal.
        if (mkdir(sub.c_str(), 0700) == 0)
            folders.push_back(sub);
        if (FILE* file = fopen(path.c_str(), "wb"))
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
            files.push_back(path);
        }
    }

    // Files six blocks under the radiosity hash, while the guid inside the workspace and the core
    // comes from the input hash. Those two must agree, also in environment resolution and in the
    // number of points, here one.
    static void WriteSystem(const Hash128& input, const Hash128& radiosity, std::vector<std::string>& files,
                            std::vector<std::string>& folders)
    {
        Enlighten::InputWorkspace workspace;
        workspace.guid = Hash128ToGuid(input);
        workspace.environmentResolution = 8;
        Enlighten::InputPoint point;
        point.normal.z = 1.0f;
        workspace.points = {point};
        WriteFile(radiosity, "iws.sse", GIBlockWriter::Encode(workspace), files, folders);
        WriteFile(radiosity, "vis", GIBlockWriter::EncodeVisibilityData({255}), files, folders);
        Enlighten::RadSystemCore core;
        core.guid = Hash128ToGuid(input);
        core.environmentResolution = 8;
        core.pointCount = 1;
        core.SetOutputSize(kPostUpdateSide, kPostUpdateSide);
        for (Enlighten::RadTexel& texel : core.texels)
        {
            texel.normal.z = 1.0f;
            texel.skyVisibility = 1.0f;
        }
        WriteFile(radiosity, "rsc.sse", GIBlockWriter::Encode(core), files, folders);
        WriteFile(radiosity, "taw", GIBlockWriter::Encode(Enlighten::TextureAlbedoWorkspaceMaterialData()),
                  files, folders);
        const SInt32 empty[2] = {0, 0};
        // Eight zero bytes: the end pointer is two 32-bit integers past the start, not two bytes.
        const std::vector<UInt8> none((const UInt8*)empty, (const UInt8*)(empty + 2));
        WriteFile(radiosity, "rnt", none, files, folders);
        WriteFile(radiosity, "ecm", none, files, folders);
    }
};

GIPostUpdateScene& GetGIPostUpdateScene()
{
    // A failed build is kept too, so later calls return the same error without trying again.
    static GIPostUpdateScene* scene = new GIPostUpdateScene();
    // Another benchmark of this process may have put its own settings in the context since.
    if (scene->settings != nullptr)
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, scene->settings);
    return *scene;
}

void BM_GIPostUpdateSteady1000Orvex(benchmark::State& state)
{
    GIPostUpdateScene& scene = GetGIPostUpdateScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    const UInt64 before = runtime.GetUpdateCount();
    const int version = runtime.GetOutputVersion();
    for (auto _ : state)
        runtime.PostUpdate();
    // Confirms that every iteration counted as exactly one update and that the output version
    // never moved; otherwise the timing is reported as an error.
    if (runtime.GetUpdateCount() != before + (UInt64)state.iterations() ||
        runtime.GetOutputVersion() != version)
        state.SkipWithError("the steady frames were not steady");
    // Items are systems, not frames, in both benchmarks, so their rates compare directly.
    state.SetItemsProcessed((int64_t)state.iterations() * kPostUpdateSystems);
}
BENCHMARK(BM_GIPostUpdateSteady1000Orvex)
    ->Name("GIPostUpdateSteady1000/Orvex")
    ->Unit(benchmark::kMicrosecond);

void BM_GIPostUpdateSteady1000StdEqual(benchmark::State& state)
{
    GIPostUpdateScene& scene = GetGIPostUpdateScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state)
    {
        // Passing the pointers out makes the compiler assume the hashes may have changed, so it
        // can't compare once and reuse the answer for later iterations.
        benchmark::DoNotOptimize(scene.loaded.data());
        benchmark::DoNotOptimize(scene.wanted.data());
        const bool same = std::equal(scene.loaded.begin(), scene.loaded.end(), scene.wanted.begin());
        benchmark::DoNotOptimize(same);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kPostUpdateSystems);
}
BENCHMARK(BM_GIPostUpdateSteady1000StdEqual)
    ->Name("GIPostUpdateSteady1000/StdEqual")
    ->Unit(benchmark::kMicrosecond);
} // namespace
