#pragma once

// Visits every object reference of an object and hands its instance ID, with the meta flags of
// the fields around it, to a functor that answers the ID to hold from now on; with write-back
// the reference takes it. Plain values, strings and fields without references are not visited.

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

// Answers the instance ID a reference should hold from now on.
class InstanceIDRemapFunctor
{
  public:
    virtual int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~InstanceIDRemapFunctor() {}
};

class RemapPPtrTransfer : public TransferFunctionBase
{
  public:
    RemapPPtrTransfer(int flags, bool readPPtrs)
        : TransferFunctionBase(flags)
        , m_ReadPPtrs(readPPtrs)
        , m_Functor(nullptr)
        , m_MetaFlags(kMemTempAlloc)
        , m_CurrentMetaFlags(kNoTransferMetaFlags)
    {
        m_MetaFlags.push_back(kNoTransferMetaFlags);
    }

    void SetGenerateIDFunctor(InstanceIDRemapFunctor* functor) { m_Functor = functor; }
    InstanceIDRemapFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    // Neither reads nor writes data; only references may change.
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return m_ReadPPtrs; }

    template <class T> void Transfer(T& data, const char* /*name*/, int metaFlags = 0)
    {
        if (!SerializeTraits<T>::kMightContainPPtr)
            return;
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        if (metaFlags != 0)
            PopMetaFlag();
    }
    template <class T> void TransferWithTypeString(T& data, const char* name, const char*, int metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    template <class T> void TransferBasicData(T&) {}
    void TransferString(std::string&) {}
    void TransferTypeless(SInt32* byteSize, const char*, int = 0) { *byteSize = 0; }
    void TransferTypelessData(SInt32, void*, int = 0) {}
    void Align() {}

    template <class Container> void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        for (typename Container::iterator it = data.begin(); it != data.end(); ++it)
            Transfer(*it, "data");
    }
    // Keys are constant in a map: only values are visited there.
    template <class Container> void TransferSTLStyleMap(Container& data, int /*metaFlags*/ = 0)
    {
        for (typename Container::iterator it = data.begin(); it != data.end(); ++it)
            TransferMapElement(*it);
    }

    template <class T> void TransferPPtr(PPtr<T>& data)
    {
        if (m_Functor == nullptr)
            return;
        const int instanceID = m_Functor->GenerateInstanceID(data.GetInstanceID(), GetMetaFlags());
        if (m_ReadPPtrs)
            data.SetInstanceID(instanceID);
    }

    // Nested strictly by the class code; the bottom entry 0 stays.
    void PushMetaFlag(int flags)
    {
        m_CurrentMetaFlags = (TransferMetaFlags)((int)m_CurrentMetaFlags | flags);
        m_MetaFlags.push_back(m_CurrentMetaFlags);
    }
    void PopMetaFlag()
    {
        if (m_MetaFlags.size() > 1)
            m_MetaFlags.pop_back();
        m_CurrentMetaFlags = m_MetaFlags.back();
    }
    void AddMetaFlag(int flags)
    {
        m_MetaFlags.back() = (TransferMetaFlags)((int)m_MetaFlags.back() | flags);
        m_CurrentMetaFlags = m_MetaFlags.back();
    }
    TransferMetaFlags GetMetaFlags() const { return m_CurrentMetaFlags; }

  private:
    template <class Key, class Value> void TransferMapElement(std::pair<const Key, Value>& element)
    {
        Transfer(element.second, "second");
    }
    template <class Key> void TransferMapElement(const Key&) {}

    bool m_ReadPPtrs;
    InstanceIDRemapFunctor* m_Functor;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    TransferMetaFlags m_CurrentMetaFlags;
};
