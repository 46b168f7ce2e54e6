#pragma once

// The global-illumination scene manager as the player runtime reaches it: the GI subsystem
// installs its manager here when it starts; until then none is available and the player skips it.
// Main thread only.
class GISceneManager
{
  public:
    virtual ~GISceneManager() {}
    // Forgets every scene's systems (engine clean-up).
    virtual void Clear() = 0;
    // A scene was loaded while playing.
    virtual void SceneLoadedRuntime() = 0;

    static bool IsAvailable() { return s_Instance != nullptr; }
    static GISceneManager& Get() { return *s_Instance; }
    // Null uninstalls; the manager stays its owner's.
    static void Set(GISceneManager* manager) { s_Instance = manager; }

  private:
    static inline GISceneManager* s_Instance = nullptr;
};
