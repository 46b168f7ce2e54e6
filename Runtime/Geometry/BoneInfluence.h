#pragma once

// The skin data of one vertex: four weights, then the four bones they apply to. Arrays of them
// are 16-byte aligned.
struct BoneInfluence
{
    float weight[4];
    int boneIndex[4];
};
static_assert(sizeof(BoneInfluence) == 32, "BoneInfluence is a 32-byte record");
