#pragma once

#include <cstddef>
#include <cstdint>

struct JobFence;
class IAnimationBinding;
namespace Orvex
{
class Component;
}

// The animation module's services to the core and the renderers. Installed by the animation
// module's initialise function; null while the module is absent.
class IAnimation
{
  public:
    // Maps bone path hashes to skeleton node indices of an animator with an optimized hierarchy.
    virtual bool PathHashesToIndices(Orvex::Component& animator, const uint32_t* pathHashes, size_t count,
                                     uint16_t* outIndices) = 0;
    virtual void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* provider) = 0;
    // The fence guarding the animator's global-space skeleton pose.
    virtual JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Orvex::Component* animator) = 0;
    // Last in the table, as the module's callers expect.
    virtual ~IAnimation() {}
};

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
