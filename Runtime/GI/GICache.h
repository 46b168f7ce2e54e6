#pragma once

// Naming and opening of the precomputed realtime GI data: each block lives in a file named after
// its hash, "xx/<32 hex digits>.ext", relative to the current directory. The kinds whose contents
// depend on the solver carry a platform postfix. Also the chart mask, the one block format that is
// the engine's own. Main thread only.

#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Types.h"

#include "PlatformDependent/Linux/GIKit/KitForward.h"

#include <string>

class FileAccessor;

class GICache
{
  public:
    // "xx/<hash>.ext"; the dot and extension are left out for an empty extension.
    static std::string GetCachePath(const Hash128& hash, const std::string& extension);
    // Opens the path made absolute; prints "Failed opening file: '%s'.\n" and answers false on failure.
    static bool OpenGICacheFile(FileAccessor& accessor, const std::string& path, int permission);
    static std::string GetAbsolutePath(const std::string& path, bool flag);
    // The player keeps no modification dates.
    static void SetContentModificationDateToCurrentTime(const std::string& path) {}

    static const std::string& GetCachePath() { return s_CachePath; }
    static const std::string& GetCacheTempPath() { return s_TempCachePath; }
    static const std::string& GetCacheTempProcessJobsPath() { return s_TempCacheProcessJobsPath; }
    static int GetCacheCompressionLevel() { return s_CacheCompressionLevel; }
    static void SetCachePath(const std::string& path) { s_CachePath = path; }
    // Kept within 0 to 5.
    static void SetCacheCompressionLevel(int level)
    {
        s_CacheCompressionLevel = level < 0 ? 0 : level > 5 ? 5 : level;
    }

  private:
    static inline std::string s_CachePath;
    static inline std::string s_TempCachePath = "Temp/GiCache";
    static inline std::string s_TempCacheProcessJobsPath = "Temp/GiCache/ProcessJobs";
    static inline int s_CacheCompressionLevel = 0;
};

// -1 "sse"; 0..5 "ref", "sse", "360", "ps3", "wiu", "neo"; anything else "nil".
const char* GetCurrentPlatformExtension(int platform);
const char* GetEnlightenPlatformPostfix(int solverType);
int GetSolverTypeForBuildTarget(int buildTarget);
bool MoveFile(const std::string& from, const std::string& to);

struct RadiosityNormalTexture;

// "ref" for a null block; else the postfix of the block's solver type.
const char* GetPlatformSpecificExtension(const Enlighten::RadSystemCore* block);
const char* GetPlatformSpecificExtension(const Enlighten::InputWorkspace* block);
const char* GetPlatformSpecificExtension(const Enlighten::RadProbeSetCore* block);
const char* GetPlatformSpecificExtension(const Enlighten::RadCubeMapCore* block);

// One chart identifier a texel, row after row; the texels of different charts never mix.
// File: width, height (int32, little-endian), then width * height uint32 values.
struct ChartMask
{
    UInt32* data = nullptr;
    SInt32 width = 0;
    SInt32 height = 0;

    // Values allocated (uninitialised) only when width * height is positive.
    static ChartMask* Create(int width, int height);
    void Release();
    // A size that is not positive loads with the old values kept; values beyond the bytes left
    // fail with nothing kept.
    bool Load(Geo::IGeoStream& stream);
    bool Save(Geo::IGeoStream& stream) const;
    UInt64 GetTexelCount() const { return width > 0 && height > 0 ? (UInt64)width * (UInt64)height : 0; }
};

// Opens the file the hash names (platform -1), reads the block and answers it, or null after
// printing "Failed reading from: '%s'.\n".
Enlighten::RadSystemCore* ReadHashedRadSystemCore(const Hash128& hash, int platform = -1);
Enlighten::InputWorkspace* ReadHashedInputWorkspace(const Hash128& hash, int platform = -1);
Enlighten::RadProbeSetCore* ReadHashedRadProbeSetCore(const Hash128& hash, int platform = -1);
Enlighten::RadCubeMapCore* ReadHashedRadCubeMapCore(const Hash128& hash, int platform = -1);
Enlighten::TextureAlbedoWorkspaceMaterialData* ReadHashedAlbedoWorkspace(const Hash128& hash);
Enlighten::PrecomputedVisibilityData* ReadHashedVisibilityData(const Hash128& hash);
RadiosityNormalTexture* ReadHashedNormalTexture(const Hash128& hash);
ChartMask* ReadHashedChartMask(const Hash128& hash);
