#pragma once

class Animation;
struct AnimationStateForNetwork;

// Lets network state synchronisation read and write the legacy animation states of a component.
// Installed by the legacy animation manager; null while it is absent.
class IAnimationStateNetworkProvider
{
  public:
    virtual int GetNetworkAnimationStateCount(Animation& animation) = 0;
    virtual void GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* out, int count) = 0;
    virtual void SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* in,
                                          int count) = 0;

  protected:
    // No virtual destructor: the module frees its own instance.
    ~IAnimationStateNetworkProvider() {}
};

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
