/*
 * Keeps the player's screen state and applies resolution changes in two steps: requests are stored
 * in fields, and SetRequestedResolution later hands them to the virtual SetResolutionImmediate,
 * which a platform's manager overrides. Blit texture and material are made on demand and cached
 * with their instance IDs, which are checked before each reuse. One manager exists at a time, held
 * in a file-level pointer between InitScreenManager and ReleaseScreenManager. A creator has to be
 * set before InitScreenManager to have any effect, while the service entries are looked up at each
 * use and may be filled later.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>

namespace
{
ScreenManager* s_ScreenManager = nullptr;
ScreenManagerCreator s_Creator = nullptr;
ScreenManagerServices s_Services;

const int kBlitHideFlags = 61; // hidden, never saved, never unloaded as unused
const int kShaderClassID = 48;
const char kBlitShaderName[] = "Internal-BlitCopy.shader";

// Player-settings orientation 0 to 3 as a screen orientation; unknown for any other.
ScreenOrientation FromPlayerSettingsOrientation(int orientation)
{
    // The table is needed because the two numberings differ: setting 2 is landscape right, whose
    // enum value is 4, while adding one to the setting would give 3, landscape left.
    static const ScreenOrientation kOrientations[4] = {kPortrait, kPortraitUpsideDown, kLandscapeRight,
                                                       kLandscapeLeft};
    return orientation >= 0 && orientation < 4 ? kOrientations[orientation] : kScreenOrientationUnknown;
}

bool IsAlive(const Object* object, int instanceID)
{
    // Compares addresses without dereferencing the object, so it also works on a pointer whose
    // object has already been destroyed.
    return object != nullptr && Object::IDToPointer(instanceID) == object;
}
} // namespace

LowerResBlitTexture::LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode)
    , m_DataWidth(0)
    , m_DataHeight(0)
{
}

void LowerResBlitTexture::SetSize(int width, int height)
{
    // Records the size and texel size only; no pixels are allocated here. At 1280 by 720 the texel
    // size is 1/1280 by 1/720.
    m_DataWidth = width;
    m_DataHeight = height;
    // No size yet (no mode set): a texel size of 0 rather than infinities in the shader values.
    SetTexelSize(width > 0 ? 1.0f / (float)width : 0.0f, height > 0 ? 1.0f / (float)height : 0.0f);
}

ScreenManagerServices& GetScreenManagerServices()
{
    return s_Services;
}

// The four request fields start at -1, meaning nothing pending, because 0 is a real value for the
// full-screen flag.
ScreenManager::ScreenManager()
    : m_RequestedWidth(-1)
    , m_RequestedHeight(-1)
    , m_RequestedFullscreen(-1)
    , m_RequestedRefreshRate(-1)
    , m_SwitchResolutionCallback(nullptr)
    , m_AllowCursorHide(true)
    , m_AllowCursorLock(true)
    , m_CursorInsideWindow(false)
    , m_IsFullscreen(false)
    , m_Width(0)
    , m_Height(0)
    , m_EnabledOrientations(0)
    , m_ScreenOrientation(kPortrait)
    , m_RequestedOrientation(kScreenOrientationUnknown)
    , m_BlitTexture(nullptr)
    , m_BlitMaterial(nullptr)
    , m_BlitTextureID(0)
    , m_BlitMaterialID(0)
    , m_BlitShaderMissing(false)
{
}

ScreenManager::~ScreenManager()
{
    if (IsAlive(m_BlitMaterial, m_BlitMaterialID))
        DestroySingleObject(m_BlitMaterial);
    if (IsAlive(m_BlitTexture, m_BlitTextureID))
        DestroySingleObject(m_BlitTexture);
}

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    // Nothing switches here. A width or height of -1 counts as no size, so such a request acts
    // through its full-screen flag alone.
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::SetRequestedResolution()
{
    bool applied = false;
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        // Cleared before the switch, so that a request the switch files is kept for the next frame.
        const int width = m_RequestedWidth, height = m_RequestedHeight, refreshRate = m_RequestedRefreshRate;
        const bool fullscreen = m_RequestedFullscreen == 1;
        // The flag is cleared along with the size; otherwise the block below would handle the same
        // request a second time.
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
        SetResolutionImmediate(width, height, fullscreen, refreshRate);
        applied = true;
    }
    if (m_RequestedFullscreen != -1)
    {
        const bool fullscreen = m_RequestedFullscreen == 1;
        m_RequestedFullscreen = -1;
        // A lone flag keeps the current size: in a 1280 by 720 window, RequestSetFullscreen(true)
        // leads to SetResolutionImmediate(1280, 720, true, 0).
        if (fullscreen != IsFullScreen())
            SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, 0);
        applied = true;
    }
    return applied;
}

ScreenManager::Resolution ScreenManager::GetCurrentResolution() const
{
    return Resolution{GetWidth(), GetHeight(), 0};
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetupScreenManagerEditor(float width, float height)
{
    // The cast truncates, so adding a half first rounds a non-negative size: 719.6 becomes 720.
    m_Width = (int)(width + 0.5f);
    m_Height = (int)(height + 0.5f);
}

void ScreenManager::SetIsOrientationEnabled(EnabledOrientation orientation, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= orientation;
    else
        m_EnabledOrientations &= ~orientation;
}

ScreenManager::Resolutions ScreenManager::GetResolutions(int, bool) const
{
    return Resolutions();
}

void ScreenManager::SetIsFullScreenImmediate(bool fullscreen)
{
    // Bypasses the pending request, which stays in place for the next SetRequestedResolution.
    if (fullscreen != IsFullScreen())
        SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, 0);
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    // Stored before the virtual call, so an override of SetLockCursor that reads the flag sees the
    // new rule.
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(0);
}

void ScreenManager::SetAllowCursorHide(bool allow)
{
    m_AllowCursorHide = allow;
    if (!allow)
        SetShowCursor(true);
}

void ScreenManager::EnableOrientationsFromPlayerSettings()
{
    if (s_Services.getAutoRotationAllowed == nullptr)
        return;
    // Must stay in the player settings' order, right before left, since the index is passed to the
    // service. Flags set for 0 and 3 alone give bits 1 and 4, a mask of 5; bits of refused
    // orientations are cleared.
    static const EnabledOrientation kBits[4] = {kAutorotateToPortrait, kAutorotateToPortraitUpsideDown,
                                                kAutorotateToLandscapeRight, kAutorotateToLandscapeLeft};
    for (int i = 0; i < 4; ++i)
        SetIsOrientationEnabled(kBits[i], s_Services.getAutoRotationAllowed(i));
}

void ScreenManager::SetConcreteOrientationFromPlayerSettings(int orientation)
{
    const ScreenOrientation screen = FromPlayerSettingsOrientation(orientation);
    if (screen != kScreenOrientationUnknown)
        SetScreenOrientation(screen);
}

void ScreenManager::RequestConcreteOrientationFromPlayerSettings(int orientation)
{
    const ScreenOrientation screen = FromPlayerSettingsOrientation(orientation);
    // In the base this records the wish only, whereas SetConcreteOrientationFromPlayerSettings
    // changes the current orientation.
    if (screen != kScreenOrientationUnknown)
        RequestOrientation(screen);
}

int ScreenManager::FindClosestResolution(const Resolutions& list, int width, int height)
{
    int best = -1;
    int bestDistance = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int distance = std::abs(list[i].width - width) + std::abs(list[i].height - height);
        // The first entry is taken whatever its distance. The strict comparison then keeps the
        // earlier of equals: for 1600 by 900, both 1280 by 720 and 1920 by 1080 are 320 + 180 =
        // 500 away, so the one listed first wins.
        if (best == -1 || distance < bestDistance)
        {
            best = (int)i;
            bestDistance = distance;
        }
    }
    return best;
}

bool ScreenManager::HasBlitTexture() const
{
    return IsAlive(m_BlitTexture, m_BlitTextureID);
}

LowerResBlitTexture* ScreenManager::GetBlitTexture()
{
    if (HasBlitTexture())
        return m_BlitTexture;
    LowerResBlitTexture* texture =
        ORVEX_NEW(LowerResBlitTexture, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    // The instance ID has to exist before it is recorded below, as HasBlitTexture finds the
    // texture again through it. If the engine destroys the texture, the next call makes a new one.
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    texture->SetHideFlags(kBlitHideFlags);
    m_BlitTexture = texture;
    m_BlitTextureID = texture->GetInstanceID();
    return texture;
}

const ChannelAssigns* ScreenManager::SetBlitMaterial()
{
    LowerResBlitTexture& texture = *GetBlitTexture();
    // Repeated on every call so that a resolution change reaches the texture. It reads the fields
    // rather than GetWidth and GetHeight, so a derived manager has to keep them current.
    texture.SetSize(m_Width, m_Height);
    const ScreenManagerServices& services = s_Services;
    if (!IsAlive(m_BlitMaterial, m_BlitMaterialID) && !m_BlitShaderMissing &&
        services.createBlitMaterial != nullptr)
    {
        m_BlitMaterial = nullptr;
        // Before the built-in resources are ready the shader is null but not marked missing, so a
        // later call tries again. Only a failed lookup in ready resources stops further attempts.
        Object* shader = AreResourcesInitialized()
                             ? GetBuiltinResourceManager().GetResource(kShaderClassID, kBlitShaderName)
                             : nullptr;
        // The lookup has logged the missing resource; every frame would log it again.
        m_BlitShaderMissing = AreResourcesInitialized() && shader == nullptr;
        if (shader != nullptr)
            m_BlitMaterial = services.createBlitMaterial(*shader, texture, kBlitHideFlags);
        // A failed creation leaves a null material with ID 0, and the next call tries again
        // because the shader itself was found.
        m_BlitMaterialID = m_BlitMaterial != nullptr ? m_BlitMaterial->GetInstanceID() : 0;
    }
    if (!IsAlive(m_BlitMaterial, m_BlitMaterialID) || services.setBlitPass == nullptr)
        return nullptr;
    return services.setBlitPass(*m_BlitMaterial, 0);
}

void SetScreenManagerCreator(ScreenManagerCreator creator)
{
    s_Creator = creator;
}

void InitScreenManager()
{
    Assert(s_ScreenManager == nullptr);
    // The manager's pointer is owned from here and released with delete, so a creator must return
    // an object made with new.
    s_ScreenManager = s_Creator ? s_Creator() : new ScreenManager;
}

void ReleaseScreenManager()
{
    // Deleting null does nothing, so a release without a manager is harmless; clearing the pointer
    // lets InitScreenManager run again.
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    // For callers that run while the manager exists; GetScreenManagerPtr returns null outside that
    // time and suits code that has to test for it.
    Assert(s_ScreenManager != nullptr);
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}
