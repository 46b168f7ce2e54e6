#pragma once

// What the libraries below the cameras (the player loop, the script host, the line builder, the
// bindings) reach of the render manager, which lives in the cameras library: a slot that
// InstallCameraClass fills. An empty member, or no render manager yet, means nothing is done.
// Main thread only.

#include "Runtime/GameCode/BehaviourListNode.h"

class Matrix4x4f;
struct Vector3f;
class Object;
class VudiDoverezor;
namespace Orvex
{
class Component;
}

typedef void (*RenderImageFilterFunction)(Orvex::Component* component, Object* source, Object* destination);

struct ImageFilter
{
    Orvex::Component* component;
    RenderImageFilterFunction callback;
    bool transformsToLDR;
    bool afterOpaque;
};

// What lower libraries see of a camera.
class RenderManagerCamera
{
  public:
    // Renderers that build camera-facing geometry read the view of the camera rendering now.
    virtual const Matrix4x4f& GetWorldToCameraMatrix() const = 0;
    virtual Matrix4x4f GetCameraToWorldMatrix() const = 0;
    // Particles limit their size by the camera's far plane and stretch with its velocity.
    virtual bool GetOrthographic() const = 0;
    virtual float GetFar() const = 0;
    virtual float CalculateFarPlaneWorldSpaceLength() const = 0;
    virtual const Vector3f& GetVelocity() const = 0;
    // A render on demand (the scripts' Camera.Render).
    virtual void Render() = 0;

  protected:
    ~RenderManagerCamera() {}
};

struct RenderManagerHooks
{
    // The player's render step: off-screen cameras first, then the on-screen ones.
    void (*renderOffscreenCameras)() = nullptr;
    void (*renderCameras)() = nullptr;
    // Once per frame and after loading: the particle jobs, then the renderers' refresh.
    void (*updateAllRenderers)() = nullptr;
    // The camera being rendered or set up; null for none.
    RenderManagerCamera* (*getCurrentCamera)() = nullptr;
    // Links a script's OnRenderObject node at the end of the render manager's list.
    void (*addOnRenderObject)(ListNode<VudiDoverezor>& node) = nullptr;
    // Camera::AddImageFilter / RemoveImageFilter of the camera component given.
    void (*addImageFilter)(Orvex::Component& camera, const ImageFilter& filter) = nullptr;
    void (*removeImageFilter)(Orvex::Component& camera, const ImageFilter& filter) = nullptr;
    // The scene registry's frame steps: became-invisible early in the frame, the one-frame
    // renderers cleared after its rendering.
    void (*notifySceneInvisible)() = nullptr;
    void (*clearSceneIntermediateRenderers)() = nullptr;
};
RenderManagerHooks& GetRenderManagerHooks();

// The camera of an instance ID, loaded if needed; null when it names none.
RenderManagerCamera* ResolveRenderManagerCamera(int instanceID);

// The player settings' run-time rendering path for cameras that use the player's: the player
// settings, above the cameras, answer it once registered; forward (1) until then.
typedef int (*PlayerRenderingPathQuery)();
void SetPlayerRenderingPathQuery(PlayerRenderingPathQuery query);
int GetPlayerRenderingPath();
