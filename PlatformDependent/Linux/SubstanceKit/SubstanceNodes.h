#pragma once

// What each node kind's operands refer to, shared by the package and the linked data.

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"

#include <cstddef>

namespace substancekit
{
enum OperandRole
{
    kOperandUnused,
    kOperandValue, // an input of the graph (a value of the linked data)
    kOperandNode,  // an earlier node
    kOperandAxis,  // 0 x, 1 y
};

inline OperandRole GetOperandRole(unsigned int kind, int operand)
{
    static const OperandRole kRoles[kSubstanceNodeKindCount][4] = {
        {kOperandValue, kOperandUnused, kOperandUnused, kOperandUnused},
        {kOperandValue, kOperandValue, kOperandAxis, kOperandUnused},
        {kOperandValue, kOperandValue, kOperandValue, kOperandUnused},
        {kOperandNode, kOperandNode, kOperandValue, kOperandUnused},
        {kOperandValue, kOperandUnused, kOperandUnused, kOperandUnused},
    };
    return kind < kSubstanceNodeKindCount ? kRoles[kind][operand] : kOperandUnused;
}

// A known kind whose operands lie below their bounds; nodes only refer to earlier nodes, so the
// graph has no cycle.
inline bool NodeOperandsValid(unsigned int kind, const unsigned int* operands, size_t nodeIndex, size_t valueCount)
{
    if (kind >= kSubstanceNodeKindCount)
        return false;
    for (int i = 0; i < 4; ++i)
    {
        switch (GetOperandRole(kind, i))
        {
        case kOperandValue:
            if (operands[i] >= valueCount)
                return false;
            break;
        case kOperandNode:
            if (operands[i] >= nodeIndex)
                return false;
            break;
        case kOperandAxis:
            if (operands[i] > 1)
                return false;
            break;
        case kOperandUnused:
            break;
        }
    }
    return true;
}
} // namespace substancekit
