#pragma once

// The compressed form of one rotation curve of a clip: key times as steps in hundredths of a
// second, values as 32-bit quaternion codes, slopes quantised to 6 bits.

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

class CompressedAnimationCurve
{
  public:
    void CompressQuatCurve(const AnimationClipQuaternionCurve& source);
    // False, leaving the curve as it was, when the record's counts do not agree.
    bool DecompressQuatCurve(AnimationClipQuaternionCurve& destination) const;
    void CompressTimeKeys(const AnimationCurveTpl<Quaternionf>& curve);
    void DecompressTimeKeys(AnimationCurveTpl<Quaternionf>& curve) const;
    // Times, values and slopes agree in count and every stream holds its bits.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }

    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    SInt32 m_PreInfinity = 0;
    SInt32 m_PostInfinity = 0;
    std::string m_Path;
};
