/*
 * Names, opens and reads cached GI data that is keyed by a hash, and stores chart masks in a
 * stream. A solver type picks the platform postfix, and typed wrappers around one template read
 * the blocks. ChartMask manages its own aligned memory, so Create, Load and Release must agree on
 * the kMemGI label.
 */
#include "Runtime/GI/GICache.h"

#include "Runtime/File/File.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <memory>
#include <unistd.h>

// Spreads the files over subfolders named by the first two characters of the hash: a hash text
// starting with 3f9c goes to 3f/3f9c and so on, plus the extension. The result is relative.
std::string GICache::GetCachePath(const Hash128& hash, const std::string& extension)
{
    const std::string name = Hash128ToString(hash);
    return AppendPathNameExtension(name.substr(0, 2) + "/" + name, extension);
}

// The second argument is ignored. A path with ":/" in it counts as absolute, and if the current
// directory cannot be found the path stays relative.
std::string GICache::GetAbsolutePath(const std::string& path, bool)
{
    std::string absolute = PathToAbsolutePath(path);
    // A path the file systems leave relative is joined to the current directory.
    char folder[kPathBufferSize];
    if (!absolute.empty() && absolute[0] != '/' && absolute.find(":/") == std::string::npos &&
        getcwd(folder, sizeof(folder)) != nullptr)
        absolute = std::string(folder) + "/" + absolute;
    return absolute;
}

bool GICache::OpenGICacheFile(FileAccessor& accessor, const std::string& path, int permission)
{
    const std::string absolute = GetAbsolutePath(path, false);
    if (accessor.Open(absolute.c_str(), (FilePermission)permission, (FileAutoBehavior)3))
        return true;
    printf_console("Failed opening file: '%s'.\n", absolute.c_str());
    return false;
}

namespace
{
// Indexed by solver type, so the order must fit the numbers that GetSolverTypeForBuildTarget
// returns: 1 is "sse" and 5 is "neo". The range test below has to change along with the table.
const char* const kPostfixes[] = {"ref", "sse", "360", "ps3", "wiu", "neo"};
} // namespace

const char* GetEnlightenPlatformPostfix(int solverType)
{
    return solverType >= 0 && solverType <= 5 ? kPostfixes[solverType] : "nil";
}

// Here -1 stands for "sse"; passed straight to GetEnlightenPlatformPostfix it would give "nil".
const char* GetCurrentPlatformExtension(int platform)
{
    return platform == -1 ? "sse" : GetEnlightenPlatformPostfix(platform);
}

// Targets not listed fall back to 0, the "ref" postfix. No target leads to 4.
int GetSolverTypeForBuildTarget(int target)
{
    switch (target)
    {
    case 2:
    case 4:
    case 5:
    case 14:
    case 17:
    case 19:
    case 21:
    case 24:
    case 25:
    case 27:
    case 31:
    case 33:
        return 1;
    case 9:
    case 13:
    case 30:
        return 5;
    case 10:
        return 3;
    case 11:
        return 2;
    default:
        return 0;
    }
}

bool MoveFile(const std::string& from, const std::string& to)
{
    FileSystemEntry source(from);
    FileSystemEntry destination(to);
    return source.Move(destination);
}

namespace
{
// A missing block counts as "ref", whereas an existing one with a solver type out of range gives
// "nil".
const char* BlockPostfix(const Enlighten::KitBlock* block)
{
    return block == nullptr ? "ref" : GetEnlightenPlatformPostfix(block->solverType);
}
} // namespace

const char* GetPlatformSpecificExtension(const Enlighten::RadSystemCore* block)
{
    return BlockPostfix(block);
}
const char* GetPlatformSpecificExtension(const Enlighten::InputWorkspace* block)
{
    return BlockPostfix(block);
}
const char* GetPlatformSpecificExtension(const Enlighten::RadProbeSetCore* block)
{
    return BlockPostfix(block);
}
const char* GetPlatformSpecificExtension(const Enlighten::RadCubeMapCore* block)
{
    return BlockPostfix(block);
}

// Built in place in aligned memory, so it must be freed with Release and not with delete. The
// texel values are not filled in here.
ChartMask* ChartMask::Create(int width, int height)
{
    ChartMask* mask = new (ORVEX_MALLOC_ALIGNED(kMemGI, sizeof(ChartMask), 16)) ChartMask();
    mask->width = width;
    mask->height = height;
    const UInt64 count = mask->GetTexelCount();
    if (count > 0)
        mask->data = static_cast<UInt32*>(ORVEX_MALLOC_ALIGNED(kMemGI, (size_t)count * 4, 16));
    return mask;
}

void ChartMask::Release()
{
    // The array goes first, while the member can still be read. The pointer to the mask is invalid
    // after this call.
    if (data != nullptr)
        ORVEX_FREE(kMemGI, data);
    this->~ChartMask();
    ORVEX_FREE(kMemGI, this);
}

// Expects two 4-byte sides, then one 4-byte value per texel in row order.
bool ChartMask::Load(Geo::IGeoStream& stream)
{
    SInt32 size[2];
    if (stream.Read(&size[0], 4, 1) != 1 || stream.Read(&size[1], 4, 1) != 1)
        return false;
    if (size[0] <= 0 || size[1] <= 0)
    {
        // Nothing to read; a negative side is no chart at all.
        if (size[0] < 0 || size[1] < 0)
            return false;
        width = size[0];
        height = size[1];
        return true;
    }
    // The 64-bit product holds sides such as 70000 x 70000, which overflow 32 bits. Comparing with
    // the bytes left before allocating stops a damaged header from asking for huge memory; a 64 x
    // 32 mask needs 8192 bytes.
    const UInt64 count = (UInt64)size[0] * (UInt64)size[1];
    if (count > stream.BytesLeft() / 4)
        return false;
    UInt32* values = static_cast<UInt32*>(ORVEX_MALLOC_ALIGNED(kMemGI, (size_t)count * 4, 16));
    // Reads into a new array first, so a short read leaves the mask's old contents and size
    // intact.
    if (stream.Read(values, 4, (size_t)count) != count)
    {
        ORVEX_FREE(kMemGI, values);
        return false;
    }
    if (data != nullptr)
        ORVEX_FREE(kMemGI, data);
    data = values;
    width = size[0];
    height = size[1];
    return true;
}

// Writes the fields in the order in which Load reads them; a short write gives false.
bool ChartMask::Save(Geo::IGeoStream& stream) const
{
    if (stream.Write(&width, 4, 1) != 1 || stream.Write(&height, 4, 1) != 1)
        return false;
    const UInt64 count = GetTexelCount();
    return count == 0 || data == nullptr || stream.Write(data, 4, (size_t)count) == count;
}

namespace
{
// Starts from null, so the answer stays null unless ReadHashedData sets the pointer. The template
// argument selects the type of block.
template <class T> T* ReadBlock(const Hash128& hash, int platform)
{
    T* block = nullptr;
    ReadHashedData(&block, hash, platform);
    return block;
}
} // namespace

Enlighten::RadSystemCore* ReadHashedRadSystemCore(const Hash128& hash, int platform)
{
    return ReadBlock<Enlighten::RadSystemCore>(hash, platform);
}

Enlighten::InputWorkspace* ReadHashedInputWorkspace(const Hash128& hash, int platform)
{
    return ReadBlock<Enlighten::InputWorkspace>(hash, platform);
}

Enlighten::RadProbeSetCore* ReadHashedRadProbeSetCore(const Hash128& hash, int platform)
{
    return ReadBlock<Enlighten::RadProbeSetCore>(hash, platform);
}

Enlighten::RadCubeMapCore* ReadHashedRadCubeMapCore(const Hash128& hash, int platform)
{
    return ReadBlock<Enlighten::RadCubeMapCore>(hash, platform);
}

// Takes no platform and passes -1, as do the three readers below.
Enlighten::TextureAlbedoWorkspaceMaterialData* ReadHashedAlbedoWorkspace(const Hash128& hash)
{
    return ReadBlock<Enlighten::TextureAlbedoWorkspaceMaterialData>(hash, -1);
}

Enlighten::PrecomputedVisibilityData* ReadHashedVisibilityData(const Hash128& hash)
{
    return ReadBlock<Enlighten::PrecomputedVisibilityData>(hash, -1);
}

RadiosityNormalTexture* ReadHashedNormalTexture(const Hash128& hash)
{
    return ReadBlock<RadiosityNormalTexture>(hash, -1);
}

// Dilate accepts such a mask only if its size equals that of the image.
ChartMask* ReadHashedChartMask(const Hash128& hash)
{
    return ReadBlock<ChartMask>(hash, -1);
}
