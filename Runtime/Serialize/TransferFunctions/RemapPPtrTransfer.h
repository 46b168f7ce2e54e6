#pragma once

// Stand-in for the serialization layer's reference-remapping transfer: it visits an object's
// references only, asks its functor for the instance ID to store for each, and writes the result
// back when reading references. The serialization layer's version replaces it here.

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <string>

// Answers the instance ID a reference should hold from now on.
class GenerateIDFunctor
{
  public:
    virtual ~GenerateIDFunctor() {}
    virtual int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) = 0;
};

class RemapPPtrTransfer : public TransferFunctionBase
{
  public:
    RemapPPtrTransfer(int flags, bool readPPtrs)
        : TransferFunctionBase(flags)
        , m_ReadPPtrs(readPPtrs)
        , m_Functor(nullptr)
        , m_MetaFlagDepth(0)
    {
        m_MetaFlags[0] = kNoTransferMetaFlags;
    }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    // Neither reads nor writes data; only references may change.
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return m_ReadPPtrs; }

    template <class T> void Transfer(T& data, const char* /*name*/, int metaFlags = 0)
    {
        PushMetaFlag(metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        PopMetaFlag();
    }

    template <class T> void TransferBasicData(T&) {}
    void TransferString(std::string&) {}
    void Align() {}

    template <class Container> void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        for (typename Container::iterator it = data.begin(); it != data.end(); ++it)
            Transfer(*it, "data");
    }

    template <class T> void TransferPPtr(PPtr<T>& data)
    {
        if (m_Functor == nullptr)
            return;
        const int instanceID = m_Functor->GenerateInstanceID(data.GetInstanceID(), GetMetaFlags());
        if (m_ReadPPtrs)
            data.SetInstanceID(instanceID);
    }

    // The flags of every open field, combined; nesting beyond the stack keeps the outer flags.
    void PushMetaFlag(int flags)
    {
        const int combined = (int)m_MetaFlags[m_MetaFlagDepth] | flags;
        if (m_MetaFlagDepth + 1 < kMaxDepth)
            m_MetaFlags[++m_MetaFlagDepth] = (TransferMetaFlags)combined;
        else
            ++m_Overflow;
    }
    void PopMetaFlag()
    {
        if (m_Overflow > 0)
            --m_Overflow;
        else if (m_MetaFlagDepth > 0)
            --m_MetaFlagDepth;
    }
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags[m_MetaFlagDepth]; }

  private:
    enum
    {
        kMaxDepth = 32
    };
    bool m_ReadPPtrs;
    GenerateIDFunctor* m_Functor;
    int m_MetaFlagDepth;
    int m_Overflow = 0;
    TransferMetaFlags m_MetaFlags[kMaxDepth];
};
