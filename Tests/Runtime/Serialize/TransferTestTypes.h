#pragma once

// Records the transfer tests and the fuzz target share.

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <map>
#include <string>
#include <vector>

// One field of each stored kind, in the order the layout example gives.
struct Mixed
{
    SInt32 number = 0;
    bool flag = false;
    float value = 0.0f;
    std::string text;
    std::vector<SInt32> list;
    std::map<std::string, SInt32> table;
    PPtr<Object> reference;

    static const char* GetTypeString() { return "Mixed"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(number);
        TRANSFER(flag);
        transfer.Align();
        TRANSFER(value);
        TRANSFER(text);
        TRANSFER(list);
        TRANSFER(table);
        TRANSFER(reference);
    }
};

// An element of variable size with a run of short fields before an aligned one.
struct OldItem
{
    std::string name;
    SInt16 tag = 0;
    SInt32 value = 0;
    static const char* GetTypeString() { return "Item"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(tag);
        transfer.Align();
        TRANSFER(value);
    }
};
