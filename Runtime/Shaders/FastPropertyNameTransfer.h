#pragma once

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <string>

// "FastPropertyName": one child "name" holding the text, so the loaded index is this process's
// index for that text. A reader re-interns only when the text was actually read.
template <> struct SerializeTraits<Glintwork::FastPropertyName>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    static void Transfer(Glintwork::FastPropertyName& data, TransferFunction& transfer)
    {
        std::string text;
        if (!transfer.IsReading())
            text = data.GetName();
        transfer.Transfer(text, "name");
        if (transfer.IsReading() && transfer.DidReadLastProperty())
            data.Init(text.c_str());
        transfer.Align();
    }
};
