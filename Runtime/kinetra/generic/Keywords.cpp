/*
 * Builds the table that pairs each keyword name with its CRC-32, in enum order. The first lookup
 * fills it and later ones read the same static table, so finding an identifier is an array index
 * and no string is hashed again.
 */
#include "Runtime/kinetra/generic/Keywords.h"

#include "Runtime/kinetra/generic/crc32.h"

#include <cstring>

namespace kinetra
{
namespace
{
// clang-format off
const char* const kKeywordNames[eLastString] = {
    "T", "Q", "S", "A", "B", "C",
    "D", "E", "X", "Y", "Z", "W",
    "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB",
    "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD",
    "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX",
    "RefWeight", "PivotWeight", "XI", "XO", "Condition", "StateTime",
    "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset",
    "TransitionStartTime", "StateMachineWeight", "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet",
    "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource",
    "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT",
    "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT",
    "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet",
    "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ",
    "DynamicCurve"};
// clang-format on

KeywordEntry* InitTable()
{
    // Static storage, zeroed before the loop, so the returned pointer stays valid for the rest of
    // the program. A name left out of kKeywordNames would leave a null at its end, which strlen
    // can't take.
    static KeywordEntry table[eLastString] = {};
    for (int i = 0; i < eLastString; ++i)
    {
        table[i].id = processCRC32(kKeywordNames[i]);
        table[i].name = kKeywordNames[i];
    }
    return table;
}
} // namespace

UInt32 processCRC32(const char* name)
{
    return crc32(name, strlen(name));
}

const KeywordEntry* ReserveKeywordTable()
{
    // The language runs this initialiser once, and other threads arriving meanwhile wait for it to
    // finish.
    static const KeywordEntry* const s_Table = InitTable();
    return s_Table;
}

// The key is the index and isn't checked, so eLastString is out of range. CRCKey(eLeftFootWeightT)
// hashes "LeftFoot.WeightT", with the dot.
UInt32 CRCKey(eString key)
{
    return ReserveKeywordTable()[key].id;
}
} // namespace kinetra
