#pragma once

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// The engine's growable array with a memory label. Elements are moved with memcpy when they are
// trivially copyable and by move construction otherwise. The array may refer to memory it does
// not own (assign_external); such memory is never freed by the array.
template<class T, size_t Align = alignof(T) < 16 ? 16 : alignof(T)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    dynamic_array() : m_Data(nullptr), m_Label(kMemDynamicArray), m_Size(0), m_Capacity(0), m_Owned(true) {}
    explicit dynamic_array(MemLabelId label) : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0), m_Owned(true) {}
    dynamic_array(size_t count, MemLabelId label) : dynamic_array(label) { resize_initialized(count); }
    dynamic_array(size_t count, const T& value, MemLabelId label) : dynamic_array(label) { resize_initialized(count, value); }
    dynamic_array(const dynamic_array& o) : dynamic_array(o.m_Label) { assign(o.begin(), o.end()); }
    dynamic_array(dynamic_array&& o) noexcept
        : m_Data(o.m_Data), m_Label(o.m_Label), m_Size(o.m_Size), m_Capacity(o.m_Capacity), m_Owned(o.m_Owned)
    {
        o.m_Data = nullptr;
        o.m_Size = o.m_Capacity = 0;
        o.m_Owned = true;
    }
    ~dynamic_array() { release(); }

    dynamic_array& operator=(const dynamic_array& o)
    {
        if (this != &o)
            assign(o.begin(), o.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& o) noexcept
    {
        if (this != &o)
        {
            release();
            m_Data = o.m_Data;
            m_Label = o.m_Label;
            m_Size = o.m_Size;
            m_Capacity = o.m_Capacity;
            m_Owned = o.m_Owned;
            o.m_Data = nullptr;
            o.m_Size = o.m_Capacity = 0;
            o.m_Owned = true;
        }
        return *this;
    }

    MemLabelId get_memory_label() const { return m_Label; }
    void set_memory_label(MemLabelId label) { m_Label = label; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    bool owns_data() const { return m_Owned; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    // Returns false when memory could not be had; the array is unchanged then.
    __attribute__((noinline)) bool reserve(size_t capacity)
    {
        if (capacity <= m_Capacity)
            return true;
        T* data = static_cast<T*>(malloc_internal(capacity * sizeof(T), (int)Align, m_Label, 0, __FILE__, __LINE__));
        if (data == nullptr)
            return false;
        move_elements(data, m_Data, m_Size);
        if (m_Owned && m_Data)
            free_alloc_internal(m_Data, m_Label);
        m_Data = data;
        m_Capacity = capacity;
        m_Owned = true;
        return true;
    }

    void push_back(const T& value)
    {
        if (m_Size == m_Capacity && !grow())
            return;
        new (m_Data + m_Size) T(value);
        ++m_Size;
    }
    void push_back(T&& value)
    {
        if (m_Size == m_Capacity && !grow())
            return;
        new (m_Data + m_Size) T(std::move(value));
        ++m_Size;
    }
    // The new element, or null when memory could not be had (nothing is constructed then).
    template<class... Args>
    T* emplace_back(Args&&... args)
    {
        if (m_Size == m_Capacity && !grow())
            return nullptr;
        new (m_Data + m_Size) T(std::forward<Args>(args)...);
        return &m_Data[m_Size++];
    }
    void pop_back()
    {
        --m_Size;
        m_Data[m_Size].~T();
    }

    // Resizes leaving new trivially constructible elements uninitialised.
    void resize_uninitialized(size_t size)
    {
        static_assert(std::is_trivially_copyable<T>::value, "resize_uninitialized needs trivial elements");
        if (!reserve_for(size))
            return;
        m_Size = size;
    }
    void resize_initialized(size_t size, const T& value = T())
    {
        if (!reserve_for(size))
            return;
        if constexpr (std::is_scalar<T>::value)
        {
            // Plain numbers: a zero value becomes one memset, which large byte buffers read from
            // files need (the element loop is not vectorised).
            static const unsigned char kZero[sizeof(T)] = {};
            if (size > m_Size && memcmp(&value, kZero, sizeof(T)) == 0)
            {
                memset(static_cast<void*>(m_Data + m_Size), 0, (size - m_Size) * sizeof(T));
                m_Size = size;
                return;
            }
        }
        for (size_t i = m_Size; i < size; ++i)
            new (m_Data + i) T(value);
        for (size_t i = size; i < m_Size; ++i)
            m_Data[i].~T();
        m_Size = size;
    }
    void resize(size_t size) { resize_initialized(size); }

    iterator insert(iterator pos, const T& value) { return insert(pos, &value, &value + 1); }
    iterator insert(iterator pos, const T* first, const T* last)
    {
        size_t index = pos - m_Data;
        size_t count = last - first;
        if (count == 0)
            return m_Data + index;
        // A run taken from this array itself moves when the gap opens or the storage grows.
        const bool inside = (uintptr_t)first < (uintptr_t)(m_Data + m_Size) && (uintptr_t)last > (uintptr_t)m_Data;
        if (inside)
        {
            dynamic_array copy(first, last, m_Label);
            if (!reserve_for(m_Size + count))
                return end();
            return insert_raw(index, copy.begin(), count);
        }
        if (!reserve_for(m_Size + count))
            return end();
        return insert_raw(index, first, count);
    }
    iterator erase(iterator pos) { return erase(pos, pos + 1); }
    iterator erase(iterator first, iterator last)
    {
        size_t index = first - m_Data;
        size_t count = last - first;
        for (iterator it = first; it != last; ++it)
            it->~T();
        shift_down(index, count);
        m_Size -= count;
        return m_Data + index;
    }

    void assign(const T* first, const T* last)
    {
        clear();
        size_t count = last - first;
        if (!reserve(count))
            return;
        for (size_t i = 0; i < count; ++i)
            new (m_Data + i) T(first[i]);
        m_Size = count;
    }
    // Refers to memory the array does not own; it is not freed by the array.
    void assign_external(T* first, T* last)
    {
        release();
        m_Data = first;
        m_Size = m_Capacity = last - first;
        m_Owned = false;
    }
    void clear()
    {
        for (size_t i = 0; i < m_Size; ++i)
            m_Data[i].~T();
        m_Size = 0;
    }
    void clear_dealloc()
    {
        release();
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
        m_Owned = true;
    }
    void swap(dynamic_array& o)
    {
        std::swap(m_Data, o.m_Data);
        std::swap(m_Label, o.m_Label);
        std::swap(m_Size, o.m_Size);
        std::swap(m_Capacity, o.m_Capacity);
        std::swap(m_Owned, o.m_Owned);
    }

private:
    dynamic_array(const T* first, const T* last, MemLabelId label) : dynamic_array(label) { assign(first, last); }

    // Growing for a size takes the larger of twice the capacity and that size, so a run of
    // appends costs amortised constant time per element.
    bool reserve_for(size_t size)
    {
        if (size <= m_Capacity)
            return true;
        return reserve(size > m_Capacity * 2 ? size : m_Capacity * 2);
    }
    bool grow() { return reserve_for(m_Size + 1); }

    static void move_elements(T* dst, T* src, size_t count)
    {
        if (count == 0)
            return;
        if (std::is_trivially_copyable<T>::value)
            memcpy((void*)dst, (const void*)src, count * sizeof(T));
        else
            for (size_t i = 0; i < count; ++i)
            {
                new (dst + i) T(std::move(src[i]));
                src[i].~T();
            }
    }
    iterator insert_raw(size_t index, const T* values, size_t count)
    {
        // Open a gap of count elements at index, then copy the values in.
        if (std::is_trivially_copyable<T>::value)
            memmove((void*)(m_Data + index + count), (const void*)(m_Data + index), (m_Size - index) * sizeof(T));
        else
            for (size_t i = m_Size; i > index; --i)
            {
                new (m_Data + i - 1 + count) T(std::move(m_Data[i - 1]));
                m_Data[i - 1].~T();
            }
        for (size_t i = 0; i < count; ++i)
            new (m_Data + index + i) T(values[i]);
        m_Size += count;
        return m_Data + index;
    }
    void shift_down(size_t index, size_t count)
    {
        // Nothing moves for an empty range (and the data of an empty array may be null).
        if (count == 0 || index + count >= m_Size)
            return;
        if (std::is_trivially_copyable<T>::value)
            memmove((void*)(m_Data + index), (const void*)(m_Data + index + count), (m_Size - index - count) * sizeof(T));
        else
            for (size_t i = index; i + count < m_Size; ++i)
            {
                new (m_Data + i) T(std::move(m_Data[i + count]));
                m_Data[i + count].~T();
            }
    }
    void release()
    {
        clear();
        if (m_Owned && m_Data)
            free_alloc_internal(m_Data, m_Label);
    }

    T* m_Data;
    MemLabelId m_Label;
    size_t m_Size;
    size_t m_Capacity;
    bool m_Owned;
};
