#pragma once

// The GI debug overlay's state: which realtime-GI instance is highlighted, which of its system's
// runtime textures is shown, and the timed cycling through the instances. Every camera render
// calls RenderOverlays, which draws the highlighted instance only while playing and with the
// realtime GI runtime present. One manager per process, made at runtime initialisation (order 0;
// the registration sits beside InstallGIClasses so the player always links it). Main thread only.

#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <utility>

class Object;
class Texture2D;

typedef dynamic_array<std::pair<Object*, Hash128>> LightmapInstanceList;
// One entry per realtime-GI renderer of the scene mapping (one per chunked terrain).
void GetLightmapInstances(LightmapInstanceList& out);

class OverlayManager
{
  public:
    OverlayManager();
    ~OverlayManager();

    void SetCycleMode(bool on);
    bool GetCycleMode() const { return m_CycleMode; }
    void SetPauseCycleMode(bool paused) { m_PauseCycleMode = paused; }
    bool GetPauseCycleMode() const { return m_PauseCycleMode; }
    int GetTexType() const { return m_TexType; }
    void SetTexType(int type) { m_TexType = type; }
    void Clear();
    void ResetTextures();
    void DoCycleSkipInstances(int n);
    void DoCycleSkipSystems(int n);
    void UpdateCachedTexture();
    void RenderOverlays();

    int GetInstanceID() const { return m_InstanceID; }
    int GetCurrentIndex() const { return m_CurrentIndex; }
    const Hash128& GetSystemHash() const { return m_SystemHash; }
    // Null once the engine destroyed it.
    Texture2D* GetCachedTexture() const;
    double GetNextCycleTime() const { return m_NextCycleTime; }
    // Where the timed steps read the time since start-up; tests set it.
    static void SetClock(double (*clock)());

    static void InitializeClass();
    static void CleanupClass();
    static bool IsAvailable() { return s_Instance != nullptr; }
    static OverlayManager* Get() { return s_Instance; }

  private:
    int m_InstanceID;
    int m_TexType;
    Hash128 m_SystemHash;
    Hash128 m_CachedTextureHash;
    int m_CachedTexture; // instance ID of the owned overlay texture; 0 none
    int m_FilterMode;
    bool m_CycleMode;
    bool m_PauseCycleMode;
    int m_CurrentIndex;
    float m_CycleInterval;
    double m_NextCycleTime;

    static OverlayManager* s_Instance;
};
