#pragma once

// A piece of text shipped with the game, read by scripts as text or bytes; the base of script and
// shader assets, which keep their source in the same field. Lives with the object model, whose
// shader stand-ins derive from it, and needs no managed runtime.

#include "Runtime/BaseClasses/NamedObject.h"

#include <string>

class TextAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(TextAsset, NamedObject, 49)
    TextAsset(MemLabelId label, ObjectCreationMode mode);
    ~TextAsset() override;

    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;

    // After the named part: "m_Script" and "m_PathName" ("string", each aligned to 4 bytes).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    // Text that is not valid UTF-8 keeps only its bytes 0 to 126 unless keepInvalid is set.
    // Always true.
    virtual bool SetScript(const std::string& text, bool keepInvalid);
    virtual bool SetScript(const std::string& text) { return SetScript(text, false); }
    virtual std::string GetScriptClassName() const { return std::string(); }
    void SetScriptDontDirty(const std::string& text) { m_Script = text; }

    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

  protected:
    std::string m_Script;
    std::string m_PathName;
};

// The remapping pass visits only the named part: the text holds no reference.
template <> void TextAsset::Transfer(RemapPPtrTransfer& transfer);

// Well-formed UTF-8 as the managed runtime accepts it for its strings.
bool IsValidUTF8ForScripting(const char* text, size_t length);

void RegisterClass_TextAsset();
