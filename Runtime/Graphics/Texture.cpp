/*
 * Holds what textures share: their device ID, sampling settings, the list of material slots using
 * them, and the global limits on mip levels and anisotropy. Setters store a value and pass it on
 * through ApplySettings, while a changed global limit walks the textures and applies or reloads
 * them. Uploads drop leading mip levels first and fall back to a one-pixel placeholder when the
 * data cannot be used. Slots and textures refer to each other, so both sides have to be updated
 * together.
 */
#include "Runtime/Graphics/Texture.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <vector>

std::map<TextureID, Texture*> Texture::s_TextureIDMap;
// The single pixel that UploadTexture2DData sends in place of data it cannot use.
const UInt8 kDummyTextureData[4] = {0xFF, 0x80, 0x80, 0xFF};

// Main thread only.
static int gTextureBaseLevel = 0;
// 0 turns anisotropic filtering down to 1, 2 forces the minimum level below, and other values only
// cap the level at the maximum.
static int gAnisoSetting = 1;
static int gForceAnisoMinLevel = 9;
static int gAnisoMaxLevel = 16;

namespace
{
// Textures are made on any thread, with or without a device, so the ID comes straight from the
// device's class-wide counter (what CreateTextureID hands out) rather than through the device.
TextureID NewTextureID()
{
    // fetch_add returns the count before the increment, so 1 is added to get the new one; being
    // atomic, it gives concurrent callers different IDs.
    return TextureID((UInt32)(GfxDevice::ms_TextureIDGenerator.fetch_add(1) + 1));
}
} // namespace

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_TexID(NewTextureID())
    , m_UsageMode(kTexUsageNone)
    , m_ColorSpace(kTexColorSpaceLinear)
    , m_UVScaleX(1.0f)
    , m_UVScaleY(1.0f)
    , m_TexelSizeX(1.0f)
    , m_TexelSizeY(1.0f)
    , m_LightmapRefCount(0)
    , m_TexEnvUsers(kMemDynamicArray)
    , m_MipMap(false)
{
}

Texture::~Texture()
{
    // Normally empty by now (MainThreadCleanup); a slot must never keep a link to a dead texture.
    ClearTexEnvUsers();
}

void Texture::MainThreadCleanup()
{
    // The map is searched while m_TexID still holds the ID, which is reset below. erase returns
    // the next entry, so the loop goes on without touching the removed one.
    for (auto it = s_TextureIDMap.begin(); it != s_TextureIDMap.end();)
        it = it->first == m_TexID ? s_TextureIDMap.erase(it) : std::next(it);
    if (m_TexID.IsValid())
    {
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            device->FreeTextureID(m_TexID);
        // Resetting the ID keeps a second cleanup from freeing it twice, and it happens even when
        // there is no device.
        m_TexID = TextureID();
    }
    ClearTexEnvUsers();
    Super::MainThreadCleanup();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = kTexUsageNone;
    m_ColorSpace = kTexColorSpaceLinear;
}

void Texture::ApplySettings()
{
    // The stored colour space counts only while the project renders in linear space; otherwise the
    // texture is applied as kTexColorSpaceLinear.
    const TextureColorSpace space =
        GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : kTexColorSpaceLinear;
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), space, false);
    // The slots live in the shader library, above this one.
    if (void (*notify)(Texture&) = GetGfxDeviceServiceHooks().textureMipBiasChanged)
        notify(*this);
}

// Like the setters below, returns early on an unchanged value, which saves the device update and
// the notification in ApplySettings.
void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetUsageMode(TextureUsageMode mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(TextureColorSpace space)
{
    if (m_ColorSpace == space)
        return;
    m_ColorSpace = space;
    ApplySettings();
}

// The comparison sees the count before the decrement, so the object is destroyed as it drops from
// 1 to 0 and not when it was already 0. Nothing may touch the texture after that.
void Texture::Release()
{
    if (m_LightmapRefCount-- == 1)
        DestroySingleObject(this);
}

void* Texture::GetNativeTexturePtr() const
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device ? device->GetNativeTexturePointer(m_TexID) : nullptr;
}

intptr_t Texture::GetNativeTextureID() const
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device ? device->GetNativeTextureID(m_TexID) : 0;
}

// Uses find rather than the index operator, which would add an empty entry for an unknown ID.
Texture* Texture::LookupByTextureID(TextureID id)
{
    auto it = s_TextureIDMap.find(id);
    return it == s_TextureIDMap.end() ? nullptr : it->second;
}

namespace
{
// Every texture but the procedural ones, loading those not yet in memory, in instance-ID order.
std::vector<Texture*> AllTexturesForReload()
{
    // Pointers are collected before any caller starts unloading, so the reload loops do not depend
    // on the object tables staying unchanged.
    std::vector<int> ids;
    Object::FindAllDerivedObjects(Texture::GetClassIDStatic(), &ids, true);
    std::vector<Texture*> textures;
    for (int id : ids)
    {
        // Textures made from code have run-time IDs that no file knows: live ones come from the map.
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(id);
        if (object == nullptr ||
            Object::IsDerivedFromClassID(object->GetClassID(), kProceduralTextureClassID))
            continue;
        // Classes still standing in under the texture IDs are no textures yet.
        if (Texture* texture = dynamic_cast<Texture*>(object))
            textures.push_back(texture);
    }
    return textures;
}

// With the starting limits, setting 2 gives the range 9 to 16, setting 0 gives 1 to 1 and others
// give 1 to 16. The limits are set before the loop because ApplySettings is what carries them to
// the existing textures.
void ApplyAnisoSetting(int setting)
{
    if (setting == 2)
        TextureSettings::SetAnisoLimits(gForceAnisoMinLevel, gAnisoMaxLevel);
    else if (setting == 0)
        TextureSettings::SetAnisoLimits(1, 1);
    else
        TextureSettings::SetAnisoLimits(1, gAnisoMaxLevel);
    std::vector<Object*> textures;
    Object::FindObjectsOfType(Texture::GetClassIDStatic(), &textures);
    for (Object* object : textures)
        if (Texture* texture = dynamic_cast<Texture*>(object))
            texture->ApplySettings();
}
} // namespace

// May stay null, so callers test it. It covers the procedural textures that AllTexturesForReload
// leaves out.
void (*g_ReloadAllProceduralMaterials)(bool unload, bool load) = nullptr;

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == gTextureBaseLevel)
        return;
    // Stored before the reload so that the uploads below can already see the new limit. Without
    // reloadTextures nothing else happens.
    gTextureBaseLevel = limit;
    if (!reloadTextures)
        return;
    for (Texture* texture : AllTexturesForReload())
    {
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    if (g_ReloadAllProceduralMaterials != nullptr)
        g_ReloadAllProceduralMaterials(true, true);
    Sprite::ReloadAll();
}

int Texture::GetMasterTextureLimit()
{
    return gTextureBaseLevel;
}

// Unloads and loads one texture at a time rather than in two passes. forceUnloadAll and
// keepTexEnvUsers matter only together with unload. Sprites come last, after the textures they
// refer to.
void Texture::ReloadAll(bool unload, bool load, bool forceUnloadAll, bool keepTexEnvUsers)
{
    for (Texture* texture : AllTexturesForReload())
    {
        if (unload)
        {
            texture->UnloadFromGfxDevice(forceUnloadAll);
            if (!keepTexEnvUsers)
                texture->ClearTexEnvUsers();
        }
        if (load)
            texture->UploadToGfxDevice();
    }
    if (g_ReloadAllProceduralMaterials != nullptr)
        g_ReloadAllProceduralMaterials(unload, load);
    Sprite::ReloadAll();
}

void Texture::SetAnisoLimit(int setting)
{
    if (setting == gAnisoSetting)
        return;
    gAnisoSetting = setting;
    ApplyAnisoSetting(setting);
}

int Texture::GetAnisoLimit()
{
    return gAnisoSetting;
}

void Texture::SetGlobalAnisoLimits(int forcedMin, int maxAniso)
{
    // -1 stands for the default, and it is replaced before the comparison so that asking for
    // defaults already in force does no work.
    if (forcedMin == -1)
        forcedMin = 9;
    if (maxAniso == -1)
        maxAniso = 16;
    if (forcedMin == gForceAnisoMinLevel && maxAniso == gAnisoMaxLevel)
        return;
    gForceAnisoMinLevel = forcedMin;
    gAnisoMaxLevel = maxAniso;
    // The setting itself is unchanged but has to be applied again, since the limits it selects are
    // new.
    ApplyAnisoSetting(gAnisoSetting);
}

namespace
{
void SkipOneLevel(TextureFormat format, const UInt8*& data, int& width, int& height)
{
    // The size has to be taken before halving, because it is the current level that is stepped
    // over.
    data += CalculateImageSize(width, height, format);
    width = std::max(width / 2, 1);
    height = std::max(height / 2, 1);
}
} // namespace

// Moves data, width and height to the first level to upload and counts the levels passed. The
// requested skip shrinks until both sides keep at least 8 pixels: for 64 by 32 and a request of 3
// the height would be 4, so 2 levels go and 16 by 8 remains. The result is false when even the
// last level exceeds the device's limit.
bool SkipMipLevelsForTextureUpload(int levelsToSkip, TextureFormat format, int mipCount, const UInt8*& data,
                                   int& width, int& height, int& skipped)
{
    // The cap of 30 keeps the shifts below within the width of an int.
    int n = std::min(levelsToSkip, 30);
    while (n > 0 && ((width >> n) < 8 || (height >> n) < 8))
        --n;
    // At least one level remains, and a negative request or an empty chain skips none.
    skipped = std::max(std::min(n, mipCount - 1), 0);
    for (int i = 0; i < skipped; ++i)
        SkipOneLevel(format, data, width, height);
    const int maxSize = gGraphicsCaps.maxTextureSize;
    // The device's size limit overrides the 8 pixel minimum, so this loop may go below it.
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize))
    {
        SkipOneLevel(format, data, width, height);
        ++skipped;
    }
    return width <= maxSize && height <= maxSize;
}

void UploadTexture2DData(TextureID id, const UInt8* data, unsigned long dataSize, int width, int height,
                         int mipCount, TextureFormat format, unsigned int uploadFlags, TextureUsageMode usage,
                         TextureColorSpace colorSpace, int masterTextureLimit)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    const UInt8* level = data;
    int skipped = 0;
    const bool fits = SkipMipLevelsForTextureUpload(std::min(mipCount - 1, masterTextureLimit), format,
                                                    mipCount, level, width, height, skipped);
    // A chain longer than the data would leave a negative remainder: treated as not fitting.
    const unsigned long advanced = (unsigned long)(level - data);
    // The remaining bytes must cover at least the first level that is kept; the levels after it
    // are not measured here.
    if (fits && data != nullptr && advanced < dataSize &&
        dataSize - advanced >= (unsigned long)CalculateImageSize(width, height, format))
    {
        device->UploadTexture2D(id, kTexDim2D, level, (int)(dataSize - advanced), width, height, format,
                                mipCount - skipped, uploadFlags, usage, colorSpace);
        return;
    }
    // The placeholder goes to the same ID, so the texture still has contents to sample when its
    // data is missing, too short or too large.
    device->UploadTexture2D(id, kTexDim2D, kDummyTextureData, 4, 1, 1, kTexFormatARGB32, 1, uploadFlags,
                            usage, colorSpace);
}

// The size before the push is the slot's position in the list. Each slot is told its position,
// which lets RemoveTexEnvUser find it without a search.
void Texture::AddTexEnvUser(Glintwork::TexEnv* texEnv)
{
    texEnv->SetTextureUser(this, (UInt32)m_TexEnvUsers.size());
    m_TexEnvUsers.push_back(texEnv);
}

// Fills the gap with the last slot instead of shifting the rest: removing index 0 from A, B, C
// leaves C, B, and C is told its new index 0. A wrong or outdated index changes nothing.
void Texture::RemoveTexEnvUser(Glintwork::TexEnv* texEnv, unsigned long index)
{
    if (index >= m_TexEnvUsers.size() || m_TexEnvUsers[index] != texEnv)
        return;
    Glintwork::TexEnv* last = m_TexEnvUsers.back();
    m_TexEnvUsers[index] = last;
    last->SetTextureUser(this, (UInt32)index);
    m_TexEnvUsers.pop_back();
    // Has to come last: when the removed slot is itself the last one, the call above has just
    // linked it again.
    texEnv->SetTextureUser(nullptr, 0);
}

// Every slot is unlinked before the list is freed, so none keeps pointing at this texture.
void Texture::ClearTexEnvUsers()
{
    for (Glintwork::TexEnv* user : m_TexEnvUsers)
        user->SetTextureUser(nullptr, 0);
    m_TexEnvUsers.clear_dealloc();
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Texture, "Texture")
