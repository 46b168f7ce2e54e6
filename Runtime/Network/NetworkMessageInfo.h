#pragma once

#include "Runtime/Network/NetworkViewID.h"

// Handed to views and scripts with a network message; laid out as the managed record it is passed
// as: time stamp, sender's player index, view ID.
struct NetworkMessageInfo
{
    double timestamp = -1.0; // seconds; -1 when the message had none
    int sender = -1;
    NetworkViewID viewID;
};

static_assert(sizeof(NetworkMessageInfo) == 24, "the managed record's layout");
