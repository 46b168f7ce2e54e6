#pragma once

// The built-in keywords: names the runtime and its callers look values up by, with their
// identifiers (the CRC-32 of each name).

#include "Runtime/Utilities/Types.h"

namespace kinetra
{
enum eString
{
    eT,
    eQ,
    eS,
    eA,
    eB,
    eC,
    eD,
    eE,
    eX,
    eY,
    eZ,
    eW,
    eResult,
    eMin,
    eMax,
    eValue,
    eMinMin,
    eMinMax,
    eMaxMin,
    eMaxMax,
    eIn,
    eOut,
    eRangeA,
    eRangeB,
    eRangeC,
    eRangeD,
    eRangeE,
    eWeightA,
    eWeightB,
    eWeightC,
    eWeightD,
    eWeightE,
    eOutA,
    eOutB,
    eOutC,
    eOutD,
    eOutE,
    eNum,
    eDen,
    eRem,
    eDampTime,
    eDeltaTime,
    ePreviousValue,
    eGravityWeight,
    eSrcRefX,
    eDstRefX,
    eSrcPivotX,
    eDstPivotX,
    eRefWeight,
    ePivotWeight,
    eXI,
    eXO,
    eCondition,
    eStateTime,
    eStateSpeed,
    eStateExitTime,
    eDoTransition,
    eNextStateStartTime,
    eTransitionDuration,
    eTransitionOffset,
    eTransitionStartTime,
    eStateMachineWeight,
    eTransitionTime,
    eBlendWeight,
    eStateWeight,
    eStabilizeFeet,
    eRootX,
    eLeftFootWeightT,
    eLeftFootWeightR,
    eRightFootWeightT,
    eRightFootWeightR,
    eComputeSource,
    eLookAt,
    eLeftFootX,
    eRightFootX,
    eLeftFootSpeedT,
    eLeftFootSpeedQ,
    eRightFootSpeedT,
    eRightFootSpeedQ,
    eLeftFootStableT,
    eLeftFootStableQ,
    eRightFootStableT,
    eRightFootStableQ,
    eRootSpeedT,
    eRootSpeedQ,
    eRootStableT,
    eRootStableQ,
    eLeftFootProjX,
    eRightFootProjX,
    ePlantFeet,
    eLeftFootSafeX,
    eRightFootSafeX,
    ePositionX,
    ePositionY,
    ePositionZ,
    eQuaternionX,
    eQuaternionY,
    eQuaternionZ,
    eQuaternionW,
    eScaleX,
    eScaleY,
    eScaleZ,
    eDynamicCurve,
    eLastString
};

struct KeywordEntry
{
    UInt32 id;
    const char* name;
};

// The CRC-32 of a zero-terminated name.
UInt32 processCRC32(const char* name);
// The table of eLastString entries in eString order, built once on first use by any thread.
const KeywordEntry* ReserveKeywordTable();
// The identifier of a built-in keyword.
UInt32 CRCKey(eString key);
} // namespace kinetra
