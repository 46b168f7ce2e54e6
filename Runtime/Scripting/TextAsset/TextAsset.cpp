#include "Runtime/Scripting/TextAsset/TextAsset.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/UTF8.h"

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

TextAsset::~TextAsset() {}

bool IsValidUTF8ForScripting(const char* text, size_t length)
{
    const UInt8* source = reinterpret_cast<const UInt8*>(text);
    const UInt8* end = source + length;
    UInt16 units[256];
    while (source < end)
    {
        UInt16* target = units;
        const ConversionResult result = ConvertUTF8toUTF16(&source, end, &target, units + 256, strictConversion);
        if (result == conversionOK)
            return true;
        // A full buffer only means more to read; a cut-off or ill-formed sequence is invalid.
        if (result != targetExhausted || target == units)
            return false;
    }
    return true;
}

bool TextAsset::SetScript(const std::string& text, bool keepInvalid)
{
    if (&text != &m_Script)
        m_Script = text;
    if (keepInvalid || IsValidUTF8ForScripting(m_Script.data(), m_Script.size()))
        return true;
    std::string kept;
    kept.reserve(m_Script.size());
    for (char c : m_Script)
        if ((unsigned char)c <= 126)
            kept.push_back(c);
    m_Script.swap(kept);
    return true;
}

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHideInEditorMask);
    transfer.Transfer(m_PathName, "m_PathName", kHideInEditorMask);
}

#define ORVEX_TEXTASSET_REDIRECT(TransferType)                                                               \
    void TextAsset::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                                  \
    }                                                                                                        \
    template void TextAsset::Transfer<TransferType>(TransferType&);
ORVEX_TEXTASSET_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TEXTASSET_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TEXTASSET_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TEXTASSET_REDIRECT(SafeBinaryRead)
ORVEX_TEXTASSET_REDIRECT(ProxyTransfer)
ORVEX_TEXTASSET_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_TEXTASSET_REDIRECT

template <> void TextAsset::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
}

void TextAsset::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}

ORVEX_IMPLEMENT_OBJECT_CLASS(TextAsset, "TextAsset", false)

void RegisterClass_TextAsset()
{
    RegisterInitializeClassCallback(TextAsset::GetClassIDStatic(), TextAsset::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
