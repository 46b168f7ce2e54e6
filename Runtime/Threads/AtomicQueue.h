#pragma once

#include "Runtime/Threads/AtomicStack.h"

// Lock-free first-in-first-out queue of AtomicNodes, any number of producers and consumers.
// Producers exchange the tail; consumers swap the head cell (head node and change counter), so
// the two never contend on one word. The head is always a dummy node; the elements follow it.
//
// Dequeue does not hand back the node that was enqueued: it returns the previous dummy carrying
// the enqueued node's three data words, and the enqueued node becomes the new dummy. Users that
// keep a pointer to their node must take the returned node over. All nodes of one queue must be
// interchangeable: the same size, allocated under label Thread (DestroyAtomicQueue frees the last
// dummy that way).
//
// A consumer reads the data words of the node after the head before its swap, and discards them
// when the swap fails; by then the node may have been handed out and reused. Users that reuse
// nodes while other threads dequeue write the data words with (relaxed) atomic stores.
class AtomicQueue
{
  public:
    explicit AtomicQueue(AtomicNode* dummy);

    bool IsEmpty() const;
    // Also false while an enqueue has exchanged the tail and not yet linked its node (see
    // EnqueueBehind); reads the producers' line, so for rare checks only.
    bool IsEmptyToTail() const;
    void Enqueue(AtomicNode* node);
    // Enqueues the chain first..last, linked through next.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // Enqueue that returns the node it was linked behind; WasWaitingBehind(that) then tells
    // whether other nodes were waiting ahead of this one (a snapshot). The two are apart so that
    // a caller that does not need to know does not read the consumers' line. The link is a plain
    // release store, not a full barrier: a caller that must order the enqueue before a later load
    // (a sleeper's count) has the tail's exchange for it, and the other side checks IsEmptyToTail.
    AtomicNode* EnqueueBehind(AtomicNode* node);
    bool WasWaitingBehind(const AtomicNode* previous) const;
    // A node carrying the oldest element's data words, or null when empty.
    AtomicNode* Dequeue();
    // Several oldest elements in one swap: the first unconditional ones (0 or more), then those
    // after them while take holds for their data words, up to max in all (at most kMaxRun); it
    // stops at the first for which take does not. nodes[i] carries element i's words, as a
    // dequeued node does; returns the count (0: empty, or the oldest not taken). take may be
    // called on the words of nodes other consumers have just taken (the run is then discarded),
    // so it must only read what any node's words may point at.
    enum
    {
        kMaxRun = 32
    };
    unsigned int DequeueRun(AtomicNode** nodes, unsigned int max, unsigned int unconditional,
                            bool (*take)(void* const* data));

  private:
    friend void DestroyAtomicQueue(AtomicQueue* queue);

    // 128 bytes apart, so that producers and consumers do not take each other's line, nor the
    // neighbouring line that processors fetch with it: on lines merely adjacent, 10^5 one-job groups
    // through the job queue took a fifth longer on an Intel Xeon.
    alignas(128) AtomicTaggedCell m_Head; // dummy node and change counter; swapped by consumers
    alignas(128) AtomicNode* m_Tail;     // exchanged by producers
};

// The queue and its first dummy node, under label Thread.
AtomicQueue* CreateAtomicQueue();
// Frees the queue and its current dummy node; the queue must be empty.
void DestroyAtomicQueue(AtomicQueue* queue);

// A tagged list head: a pointer and a 32-bit tag read and written as one cell. The owner of the
// list may store with Touch and Reset; anyone may Load and Clear.
class AtomicList
{
  public:
    void Init();
    int Tag();
    void* Peek();
    // One read of both: returns the pointer and stores the tag.
    void* Load(int& tag);
    // Stores (null, tag).
    void Touch(int tag);
    // Stores (pointer, tag).
    void Reset(void* pointer, int tag);
    // (pointer, tag) becomes (null, tag + 1); returns the pointer on success, null otherwise.
    void* Clear(void* pointer, int tag);
    // One processor pause, for spin loops.
    static void Relax() { AtomicPause(); }

  private:
    AtomicTaggedCell m_Cell; // the tag is kept as an unsigned 32-bit value in the tag word
};

// Many writers, one reader, over a power-of-two byte buffer. Each payload is a 32-bit length and
// the bytes, padded to 4. Writers reserve space concurrently and commit in reservation order.
class MultiWriterSingleReaderAtomicCircularBuffer
{
  public:
    explicit MultiWriterSingleReaderAtomicCircularBuffer(unsigned int size);
    ~MultiWriterSingleReaderAtomicCircularBuffer();

    // The handle (address of the payload's length word), or null when there is no room.
    void* ReserveSpaceForData(unsigned int size);
    void CopyDataToBuffer(void* handle, const void* source, unsigned int offset, unsigned int size);
    // Copies (when source is set and size > 0), then waits for earlier reservations to commit
    // and commits this one.
    void CopyDataAndMakeAvailableForRead(void* handle, const void* source, unsigned int offset,
                                         unsigned int size);

    // Reader only. The length of the next committed payload; 0 when none.
    unsigned int GetNextPayloadSize();
    // Copies the next payload to destination, which must have room for its length raised to the
    // next multiple of 4; false when nothing is committed.
    bool ReadNextPayload(void* destination);

  private:
    MultiWriterSingleReaderAtomicCircularBuffer(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;
    MultiWriterSingleReaderAtomicCircularBuffer&
    operator=(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;

    void CopyIn(unsigned int position, const void* source, unsigned int size);
    void CopyOut(unsigned int position, void* destination, unsigned int size) const;

    char* m_BufferStart;
    char* m_BufferEnd;
    unsigned int m_Size;            // a power of two
    unsigned int m_ReadOffset;      // written by the reader only
    unsigned int m_CommittedOffset; // advanced by writers, in reservation order
    unsigned int m_ReservedOffset;  // advanced by writers with compare-and-swap
};
