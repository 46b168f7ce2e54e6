#pragma once

// Builds the type tree of an object from its Transfer: one node per field with name, type, byte
// size of the streamed form (-1 when it varies), version, meta flags, index and, when the field
// lies inside the object's memory, its byte offset. Moves no data.

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class ProxyTransfer : public TransferFunctionBase
{
  public:
    ProxyTransfer(TypeTree& tree, int flags, void* objectData, int objectSize);
    // The managed object's field range; offsets into it carry bit 31.
    void SetScriptingObject(void* data, int size);

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return false; }

    bool BeginObjectTransfer(const Object& object)
    {
        BeginTransfer("Base", object.GetClassName().c_str(), nullptr, kNoTransferMetaFlags);
        return true;
    }
    void EndObjectTransfer() { EndTransfer(); }

    template <class T> void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        typedef SerializeTraits<T> Traits;
        BeginTransfer(name, Traits::GetTypeString(), (char*)&data, metaFlags);
        if (Traits::kIsBasicType)
            SetActiveByteSize(BasicByteSize<Traits>());
        else
            Traits::Transfer(data, *this);
        EndTransfer();
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, int metaFlags = 0)
    {
        BeginTransfer(name, typeName, (char*)&data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template <class T> void TransferBasicData(T&) {}
    void TransferString(std::string& data);
    template <class T> void TransferPPtr(PPtr<T>&) { TransferPPtrFields(); }

    template <class Container> void TransferSTLStyleArray(Container&, int metaFlags = 0)
    {
        typename ContainerElement<Container>::Type element = typename ContainerElement<Container>::Type();
        SInt32 size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        Transfer(element, "data");
        EndArrayTransfer();
    }
    template <class Container> void TransferSTLStyleMap(Container& data, int metaFlags = 0)
    {
        TransferSTLStyleArray(data, metaFlags);
    }

    void TransferTypeless(SInt32* byteSize, const char* name, int metaFlags = 0);
    void TransferTypelessData(SInt32, void*, int = 0) {}

    // The field protocol.
    void BeginTransfer(const char* name, const char* typeName, char* data, int metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, SInt32& size, int metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version);
    void Align();

  private:
    template <class Traits> static int BasicByteSize()
    {
        if constexpr (Traits::kIsBasicType)
            return Traits::kByteSize;
        return -1;
    }
    void SetActiveByteSize(int size);
    void TransferPPtrFields();

    TypeTree& m_TypeTree;
    TypeTreeIterator m_ActiveFather; // null until the root is opened
    char* m_ObjectData;
    int m_ObjectSize;
    char* m_ScriptingObjectData;
    int m_ScriptingObjectSize;
    int m_Index;
};
