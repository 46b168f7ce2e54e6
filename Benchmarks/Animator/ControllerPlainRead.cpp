// The least a read of the controller's stored layout does, beside ControllerLoad/OrvexRead: the
// same records' fields read in the same order from a plain pointer into the bytes, every count
// checked against the bytes left and every array taken from a plain bump allocator. In a file of
// its own: its instantiations of the records' reads would change how the compiler inlines ours.
#include "Benchmarks/Animator/ControllerLoadFixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace controllerload;

// A bump pointer over one buffer: what an allocator for records freed all at once needs.
class BumpAllocator : public memory::Allocator
{
  public:
    // Left unset, as a block of the chain is; kept from one read to the next, as the engine's heap
    // keeps the chain's freed block for the next.
    explicit BumpAllocator(size_t size)
        : m_Bytes(new UInt8[size + 16])
        , m_End(m_Bytes.get() + size + 16)
    {
        Reset();
    }
    void Reset() { m_Free = (UInt8*)(((uintptr_t)m_Bytes.get() + 15) & ~(uintptr_t)15); }
    void* Allocate(size_t size, size_t align) override
    {
        UInt8* result = (UInt8*)(((uintptr_t)m_Free + align - 1) & ~(uintptr_t)(align - 1));
        if (size > (size_t)(m_End - result))
            return nullptr;
        m_Free = result + size;
        return result;
    }
    void Deallocate(void*) override {}

  private:
    std::unique_ptr<UInt8[]> m_Bytes;
    UInt8* m_End;
    UInt8* m_Free;
};

// The stored layout read plainly: values copied from a pointer that moves on, a count refused
// when the bytes left cannot hold its elements, and a failure that stops every later read.
class PlainRead : public TransferFunctionBase
{
  public:
    PlainRead(const UInt8* begin, const UInt8* end, void* userData)
        : TransferFunctionBase(kNoTransferInstructionFlags)
        , m_Begin(begin)
        , m_At(begin)
        , m_End(end)
    {
        m_UserData = userData;
    }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return true; }
    bool HasFailed() const { return m_Failed; }
    bool AtEnd() const { return m_At == m_End; }

    template <class T> void Transfer(T& data, const char*, int = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template <class T> void TransferWithTypeString(T& data, const char*, const char*, int = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    // A copy of a size known here, which the compiler makes a load and a store.
    template <class T> void TransferBasicData(T& data)
    {
        if (!m_Failed && sizeof(T) <= (size_t)(m_End - m_At))
        {
            memcpy(&data, m_At, sizeof(T));
            m_At += sizeof(T);
        }
        else
        {
            m_Failed = true;
            data = T();
        }
    }
    void TransferBasicData(bool& data)
    {
        UInt8 byte = 0;
        TransferBasicData(byte);
        data = byte != 0;
    }
    template <class Container> void TransferSTLStyleArray(Container& data, int = 0)
    {
        typedef typename Container::value_type T;
        const bool contiguous = IsContiguousBasicArray<Container>::value;
        SInt32 count = 0;
        TransferBasicData(count);
        if (m_Failed || count < 0 ||
            (UInt64)count * (contiguous ? sizeof(T) : StoredElementMinimumSize<T>::value) > (UInt64)(m_End - m_At))
        {
            m_Failed = true;
            return;
        }
        data.resize((size_t)count);
        if (data.size() != (size_t)count)
        {
            m_Failed = true;
            return;
        }
        if constexpr (IsContiguousBasicArray<Container>::value)
        {
            if (count > 0)
                ReadDirect(&data[0], (size_t)count * sizeof(T));
        }
        else
        {
            for (auto it = data.begin(); it != data.end() && !m_Failed; ++it)
                Transfer(*it, "data");
        }
    }
    template <class Container> void TransferSTLStyleMap(Container& data, int = 0)
    {
        SInt32 count = 0;
        TransferBasicData(count);
        if (m_Failed || count < 0 || (UInt64)count > (UInt64)(m_End - m_At))
        {
            m_Failed = true;
            return;
        }
        data.clear();
        for (SInt32 i = 0; i < count && !m_Failed; ++i)
        {
            typename ContainerElement<Container>::Type element;
            Transfer(element, "data");
            data.insert(element);
        }
    }
    void TransferString(std::string& text)
    {
        SInt32 count = 0;
        TransferBasicData(count);
        if (m_Failed || count < 0 || (UInt64)count > (UInt64)(m_End - m_At))
        {
            m_Failed = true;
            return;
        }
        text.assign((const char*)m_At, (size_t)count);
        m_At += count;
        Align();
    }
    template <class T> void TransferPPtr(PPtr<T>& data)
    {
        SInt32 fileID = 0;
        SInt64 pathID = 0;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        data.SetInstanceID(fileID);
    }
    void ReadDirect(void* data, size_t size)
    {
        if (m_Failed || size > (size_t)(m_End - m_At))
        {
            m_Failed = true;
            memset(data, 0, size);
            return;
        }
        memcpy(data, m_At, size);
        m_At += size;
    }
    void Align() { m_At = m_Begin + (((size_t)(m_At - m_Begin) + 3) & ~(size_t)3); }

  private:
    const UInt8* m_Begin;
    const UInt8* m_At;
    const UInt8* m_End;
    bool m_Failed = false;
};

void BM_PlainRead(benchmark::State& state)
{
    const Fixture& data = Data();
    {
        // It reads what the engine's reader does: every byte, into records that pass the check.
        BumpAllocator allocator(2 * data.stream.size());
        ConstantStream read{&allocator, nullptr};
        PlainRead reader(data.stream.data(), data.stream.data() + data.stream.size(), nullptr);
        read.Transfer(reader);
        reader.Align();
        const char* error = "";
        if (reader.HasFailed() || !reader.AtEnd() || !ControllerConstantIsValid(*read.root, kClips, &error))
        {
            state.SkipWithError("the plain read does not give the controller");
            return;
        }
    }
    // Room for the records: the stream holds every count and field, so twice its size holds them.
    BumpAllocator allocator(2 * data.stream.size());
    for (auto _ : state)
    {
        allocator.Reset();
        ConstantStream read{&allocator, nullptr};
        PlainRead reader(data.stream.data(), data.stream.data() + data.stream.size(), nullptr);
        read.Transfer(reader);
        const char* error = "";
        benchmark::DoNotOptimize(!reader.HasFailed() && ControllerConstantIsValid(*read.root, kClips, &error));
    }
}
} // namespace

BENCHMARK(BM_PlainRead)->Name("ControllerLoad/PlainRead")->Unit(benchmark::kMicrosecond);
