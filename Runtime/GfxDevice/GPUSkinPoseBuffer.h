#pragma once

// The bone matrices a device skins with; each device that skins on the GPU derives its own.
class GPUSkinPoseBuffer
{
  public:
    virtual ~GPUSkinPoseBuffer() {}
    virtual int GetBoneCount() const = 0;
};
