#pragma once

// What the libraries below GI tell the GI scene manager: a scene loaded while playing, and the
// engine's clean-up. The interface has no member defined out of line, so its type information is
// every user's own: a call through it links nothing of GI. The manager publishes itself here.
class GISceneEvents
{
  public:
    virtual void Clear() = 0;
    virtual void SceneLoadedRuntime() = 0;

    // Null while no manager is published.
    static GISceneEvents* Get() { return s_Published; }
    static void Publish(GISceneEvents* events) { s_Published = events; }

  protected:
    ~GISceneEvents() = default;

  private:
    static inline GISceneEvents* s_Published = nullptr;
};
