/*
 * Loads a mixer's flat description from a stream, refuses one whose counts or indices don't fit
 * together, frees it, and answers lookups by GUID, name or index. TransferAudioMixerConstant
 * drives a read: it makes the record, lets the nested Transfer methods fill it, then keeps it only
 * if ValidateAudioMixerConstant returns an empty string. Arrays sharing a count are compared as
 * they arrive, and a mismatch is only recorded in countsDiffer for the validator to report.
 * Lookups scan linearly and return -1, null or an empty string when nothing matches. The level
 * readers and metering coefficients of the faders stand at the end.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Serialize/BlobTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace audio
{
namespace mixer
{
// Negative infinity compares equal to itself, which NaN would not, so an unset value can be found
// with a plain ==.
const float UNINITIALIZED_SNAPSHOT = -std::numeric_limits<float>::infinity();

namespace
{
// One array of a shared count: the writer writes the shared count, a reader reads its own and
// marks the record when it differs from the first array's.
template <class T, class TransferFunction>
void TransferShared(TransferFunction& transfer, OffsetPtr<T>& data, UInt32& count, bool first, bool& differ,
                    const char* name)
{
    // The transfer works on a copy, so reading a second array cannot overwrite the count that the
    // first one set.
    UInt32 local = count;
    OffsetPtrArrayTransfer<T> array(data, local);
    transfer.Transfer(array, name);
    if (!transfer.IsReading())
        return;
    // With 3 groups and 2 group GUIDs, numGroups stays 3 and differ becomes true. The flag is
    // never cleared here, so a later pair that matches cannot hide an earlier mismatch.
    if (first)
        count = local;
    else if (local != count)
        differ = true;
}

// For an array with a count of its own: passing first as true makes the array's length the count,
// so the mismatch flag is never set.
template <class T, class TransferFunction>
void TransferOwn(TransferFunction& transfer, OffsetPtr<T>& data, UInt32& count, const char* name)
{
    bool unused = false;
    TransferShared(transfer, data, count, true, unused, name);
}

template <class T> void Give(kinetra::memory::Allocator& allocator, OffsetPtr<T>& data)
{
    kinetra::memory::DeallocateArray(allocator, data);
}

// How many zero-terminated names fit in the buffer; a buffer must end in a terminator.
bool CountNames(const char* buffer, UInt32 length, UInt32& names)
{
    names = 0;
    // An empty buffer is valid and holds no names, as in a mixer without plug-in effects.
    if (length == 0)
        return true;
    // The last byte must be zero because entries are handed out as plain C strings; without it a
    // reader of the last name would run past the buffer.
    if (buffer == nullptr || buffer[length - 1] != 0)
        return false;
    // Each terminator ends one name, so "A", 0, "B", 0 gives 2, and two zeros in a row count as an
    // empty name.
    for (UInt32 i = 0; i < length; ++i)
        names += buffer[i] == 0 ? 1 : 0;
    return true;
}

// With a count of 3, the indices 0 to 2 and kNoIndex pass, while 3 is refused.
bool IndexOrNone(UInt32 index, UInt32 count)
{
    return index == kNoIndex || index < count;
}
} // namespace

template <class TransferFunction> void GroupConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(parentConstantIndex, "parentConstantIndex");
    transfer.Transfer(volumeIndex, "volumeIndex");
    transfer.Transfer(pitchIndex, "pitchIndex");
    transfer.Transfer(mute, "mute");
    transfer.Transfer(solo, "solo");
    transfer.Transfer(bypassEffects, "bypassEffects");
    // The three one-byte flags can leave the stream unaligned, so it is padded before whatever
    // follows.
    transfer.Align();
}

template <class TransferFunction> void EffectConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(type, "type");
    transfer.Transfer(groupConstantIndex, "groupConstantIndex");
    transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
    transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
    transfer.Transfer(prevEffectIndex, "prevEffectIndex");
    transfer.Transfer(bypass, "bypass");
    transfer.Align();
    // numParameters has no entry of its own in the stream; it is the length of this array.
    TransferOwn(transfer, parameterIndices, numParameters, "parameterIndices");
}

template <class TransferFunction> void SnapshotConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameHash, "nameHash");
    TransferOwn(transfer, values, numValues, "values");
    // The types set numTransitions and the indices are held against it. The flag belongs to this
    // snapshot, so the validator looks at it for each one separately.
    TransferShared(transfer, transitionTypes, numTransitions, true, countsDiffer, "transitionTypes");
    TransferShared(transfer, transitionIndices, numTransitions, false, countsDiffer, "transitionIndices");
}

template <class TransferFunction> void AudioMixerConstant::Transfer(TransferFunction& transfer)
{
    // In each pair the first array sets the count and the second is checked against it, so
    // swapping the true and false arguments would compare with a count not yet read.
    TransferShared(transfer, groups, numGroups, true, countsDiffer, "groups");
    TransferShared(transfer, groupGUIDs, numGroups, false, countsDiffer, "groupGUIDs");
    TransferShared(transfer, effects, numEffects, true, countsDiffer, "effects");
    TransferShared(transfer, effectGUIDs, numEffects, false, countsDiffer, "effectGUIDs");
    transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
    TransferShared(transfer, snapshots, numSnapshots, true, countsDiffer, "snapshots");
    TransferShared(transfer, snapshotGUIDs, numSnapshots, false, countsDiffer, "snapshotGUIDs");
    TransferOwn(transfer, groupNameBuffer, groupNameBufferLength, "groupNameBuffer");
    // Name buffers are bytes of arbitrary length, hence the padding after each of the three.
    transfer.Align();
    TransferOwn(transfer, snapshotNameBuffer, snapshotNameBufferLength, "snapshotNameBuffer");
    transfer.Align();
    TransferOwn(transfer, pluginEffectNameBuffer, pluginEffectNameBufferLength, "pluginEffectNameBuffer");
    transfer.Align();
    TransferShared(transfer, exposedParameterNames, numExposedParameters, true, countsDiffer,
                   "exposedParameterNames");
    TransferShared(transfer, exposedParameterIndices, numExposedParameters, false, countsDiffer,
                   "exposedParameterIndices");
}

// The first snapshot speaks for all. That holds once the validator has refused mixers whose
// snapshots differ in numValues.
UInt32 AudioMixerConstant::GetParameterCount() const
{
    return numSnapshots > 0 && !snapshots.IsNull() ? snapshots[0].numValues : 0;
}

// Returns at the first problem found, and the order matters: lengths and missing arrays come
// first, because the later loops index those arrays without further checks.
std::string ValidateAudioMixerConstant(const AudioMixerConstant& c)
{
    if (c.countsDiffer)
        return "arrays that share a count differ in length";
    // A count read from the stream whose array could not be made.
    if ((c.numGroups > 0 && (c.groups.IsNull() || c.groupGUIDs.IsNull())) ||
        (c.numEffects > 0 && (c.effects.IsNull() || c.effectGUIDs.IsNull())) ||
        (c.numSnapshots > 0 && (c.snapshots.IsNull() || c.snapshotGUIDs.IsNull())) ||
        (c.numExposedParameters > 0 &&
         (c.exposedParameterNames.IsNull() || c.exposedParameterIndices.IsNull())))
        return "an array is missing";
    UInt32 groupNames = 0, snapshotNames = 0, pluginNames = 0;
    if (!CountNames(c.groupNameBuffer.Get(), c.groupNameBufferLength, groupNames) ||
        !CountNames(c.snapshotNameBuffer.Get(), c.snapshotNameBufferLength, snapshotNames) ||
        !CountNames(c.pluginEffectNameBuffer.Get(), c.pluginEffectNameBufferLength, pluginNames))
        return "a name buffer is not terminated";
    // Spare names are accepted, missing ones are not: 3 groups with 2 names are refused. Plug-in
    // names are checked later, against each effect that uses one.
    if (groupNames < c.numGroups || snapshotNames < c.numSnapshots)
        return "a name buffer holds too few names";

    // Values are only read through parameter indices when there are snapshots.
    const UInt32 parameters = c.GetParameterCount();
    // Without snapshots the parameter count is 0 and every index would be out of range, so group
    // and effect parameter indices are let through unchecked.
    const bool checkParameters = c.numSnapshots > 0;
    for (UInt32 s = 0; s < c.numSnapshots; ++s)
    {
        const SnapshotConstant& snapshot = c.snapshots[s];
        if (snapshot.countsDiffer)
            return Format("snapshot %u has transition arrays of different lengths", s);
        // One parameter index is used with any snapshot's values, so each snapshot must hold
        // exactly as many as the first.
        if (snapshot.numValues != parameters || (parameters > 0 && snapshot.values.IsNull()) ||
            (snapshot.numTransitions > 0 &&
             (snapshot.transitionTypes.IsNull() || snapshot.transitionIndices.IsNull())))
            return Format("snapshot %u does not hold a value for every parameter", s);
        for (UInt32 t = 0; t < snapshot.numTransitions; ++t)
            if (snapshot.transitionIndices[t] >= parameters)
                return Format("snapshot %u has transition index %u out of range", s,
                              snapshot.transitionIndices[t]);
    }

    for (UInt32 g = 0; g < c.numGroups; ++g)
    {
        const GroupConstant& group = c.groups[g];
        // Group 0 must have parent -1 and each other group a parent within the array. A group
        // naming itself passes here and is caught by the cycle walk below.
        if (g == 0 ? group.parentConstantIndex != -1
                   : group.parentConstantIndex < 0 || UInt32(group.parentConstantIndex) >= c.numGroups)
            return Format("group %u has parent index %d out of range", g, group.parentConstantIndex);
        if (checkParameters && (group.volumeIndex >= parameters || group.pitchIndex >= parameters))
            return Format("group %u has a parameter index out of range", g);
    }
    // The parents lead to the master group: each group's chain is walked once (0 new, 1 on the
    // current chain, 2 known to reach the master).
    std::vector<UInt8> reached(c.numGroups, 0);
    // Marking the master as known gives each walk its end. With no groups the vector is empty and
    // has no entry 0.
    if (c.numGroups > 0)
        reached[0] = 2;
    std::vector<UInt32> chain;
    for (UInt32 g = 1; g < c.numGroups; ++g)
    {
        chain.clear();
        UInt32 at = g;
        // If group 1 has parent 2 and group 2 has parent 1, the walk from 1 marks both and returns
        // to 1 while it is still marked 1: a cycle. Each group joins a chain at most once, so the
        // whole check takes linear time.
        while (reached[at] == 0)
        {
            reached[at] = 1;
            chain.push_back(at);
            at = UInt32(c.groups[at].parentConstantIndex);
        }
        if (reached[at] == 1)
            return Format("group %u is in a cycle of parents", g);
        // The walk ended at a group known to reach the master, so the whole chain does too, and
        // later walks can stop at its members.
        for (UInt32 member : chain)
            reached[member] = 2;
    }

    for (UInt32 e = 0; e < c.numEffects; ++e)
    {
        const EffectConstant& effect = c.effects[e];
        if (effect.groupConstantIndex >= c.numGroups)
            return Format("effect %u has group index %u out of range", e, effect.groupConstantIndex);
        if (!IndexOrNone(effect.sendTargetEffectIndex, c.numEffects) ||
            !IndexOrNone(effect.prevEffectIndex, c.numEffects))
            return Format("effect %u refers to an effect out of range", e);
        if (checkParameters && !IndexOrNone(effect.wetMixLevelIndex, parameters))
            return Format("effect %u has wet level index %u out of range", e, effect.wetMixLevelIndex);
        if (effect.numParameters > 0 && effect.parameterIndices.IsNull())
            return Format("effect %u has no parameter indices", e);
        for (UInt32 p = 0; checkParameters && p < effect.numParameters; ++p)
            if (effect.parameterIndices[p] >= parameters)
                return Format("effect %u has parameter index %u out of range", e, effect.parameterIndices[p]);
        // Type 1002 means entry 2, so the buffer must hold at least 3 names. Testing the lower
        // bound first keeps the mixer's own negative types out of the unsigned cast.
        if (effect.type >= kEffectFirstPlugin && UInt32(effect.type - kEffectFirstPlugin) >= pluginNames)
            return Format("effect %u names plug-in effect %d, which the name buffer does not hold", e,
                          effect.type - kEffectFirstPlugin);
    }

    // There is no exemption for a mixer without snapshots here: its parameter count is 0, so a
    // single exposed parameter makes it invalid.
    for (UInt32 x = 0; x < c.numExposedParameters; ++x)
        if (c.exposedParameterIndices[x] >= parameters)
            return Format("exposed parameter %u has index %u out of range", x, c.exposedParameterIndices[x]);
    return std::string();
}

namespace
{
// Declared ahead because the transfer template calls it with arguments that don't depend on the
// template type, so the name must be known at that point.
void DestroyArrays(AudioMixerConstant* c, kinetra::memory::Allocator& allocator);

// Readers that can run out of data tell so; the reader has logged it.
template <class TransferFunction>
auto ReadFailed(TransferFunction& transfer, int) -> decltype(transfer.HasFailed())
{
    return transfer.HasFailed();
}
// The fallback for transfers without HasFailed. The caller passes 0, an int, so the overload above
// wins whenever it compiles, and this one is left for the other types.
template <class TransferFunction> bool ReadFailed(TransferFunction&, long)
{
    return false;
}
} // namespace

template <class TransferFunction>
void TransferAudioMixerConstant(TransferFunction& transfer, AudioMixerConstant*& constant,
                                kinetra::memory::Allocator& allocator)
{
    // The user data carries the allocator to the nested transfers; the caller's own value is put
    // back as soon as the record is through.
    void* const userData = transfer.GetUserData();
    transfer.SetUserData(&allocator);
    const bool reading = transfer.IsReading();
    if (reading)
    {
        // The previous constant goes before the new one is read, so the pointer passed in must be
        // null or a record made from this same allocator.
        DestroyAudioMixerConstant(constant, allocator);
        constant = nullptr;
        void* memory = allocator.Allocate(sizeof(AudioMixerConstant), alignof(AudioMixerConstant));
        if (memory != nullptr)
        {
            std::memset(memory, 0, sizeof(AudioMixerConstant));
            constant = new (memory) AudioMixerConstant();
        }
    }
    // Stands in for a null constant. A write then puts out a mixer with zero counts, and a read
    // without memory for the record still consumes its data, so what follows in the stream is
    // found at the right place.
    AudioMixerConstant empty{};
    AudioMixerConstant& target = constant != nullptr ? *constant : empty;
    transfer.Transfer(target, "m_MixerConstant");
    transfer.SetUserData(userData);
    if (!reading)
        return;
    if (constant == nullptr)
        DestroyArrays(&empty, allocator);
    // A read that ran out of data is dropped without validation, which would only add a second
    // error to the one already logged.
    if (ReadFailed(transfer, 0))
    {
        DestroyAudioMixerConstant(constant, allocator);
        constant = nullptr;
        return;
    }
    const std::string error = constant == nullptr ? std::string("no memory for the constant")
                                                  : ValidateAudioMixerConstant(*constant);
    if (error.empty())
        return;
    ErrorString(
        Format("Unable to generate valid runtime data for serialization of AudioMixer: %s.", error.c_str()));
    // Callers must expect null after a read: a refused constant is never left half usable.
    DestroyAudioMixerConstant(constant, allocator);
    constant = nullptr;
}

namespace
{
// Frees the arrays but not the record. Those inside effects and snapshots go first, because their
// pointers live in the arrays that are freed after them.
void DestroyArrays(AudioMixerConstant* c, kinetra::memory::Allocator& allocator)
{
    // Counts a reader stored may exceed what it could link: only linked arrays are walked.
    if (!c->effects.IsNull())
        for (UInt32 e = 0; e < c->numEffects; ++e)
            Give(allocator, c->effects[e].parameterIndices);
    Give(allocator, c->groups);
    Give(allocator, c->effects);
    Give(allocator, c->effectGUIDs);
    Give(allocator, c->groupGUIDs);
    if (!c->snapshots.IsNull())
        for (UInt32 s = 0; s < c->numSnapshots; ++s)
        {
            Give(allocator, c->snapshots[s].values);
            Give(allocator, c->snapshots[s].transitionTypes);
            Give(allocator, c->snapshots[s].transitionIndices);
        }
    Give(allocator, c->snapshots);
    Give(allocator, c->snapshotGUIDs);
    Give(allocator, c->groupNameBuffer);
    Give(allocator, c->snapshotNameBuffer);
    Give(allocator, c->pluginEffectNameBuffer);
    Give(allocator, c->exposedParameterNames);
    Give(allocator, c->exposedParameterIndices);
}
} // namespace

void DestroyAudioMixerConstant(AudioMixerConstant* c, kinetra::memory::Allocator& allocator)
{
    // Null is accepted, so the transfer can call this without knowing whether an earlier constant
    // exists.
    if (c == nullptr)
        return;
    DestroyArrays(c, allocator);
    allocator.Deallocate(c);
}

// ---- lookups ----

UInt32 HashMixerName(const char* name)
{
    // The terminator is not hashed, and upper and lower case give different hashes. The name must
    // not be null.
    return kinetra::crc32(name, std::strlen(name));
}

// Skips index names from the start. In "A", 0, "BC", 0 (length 5), index 1 lands at offset 2,
// "BC", and index 2 at offset 5, which is the end and gives null.
const char* GetNameFromBuffer(const char* buffer, UInt32 length, UInt32 index)
{
    if (buffer == nullptr)
        return nullptr;
    UInt32 at = 0;
    for (UInt32 k = 0; k < index && at < length; ++k)
        at += UInt32(strnlen(buffer + at, length - at)) + 1;
    return at < length ? buffer + at : nullptr;
}

namespace
{
// With duplicate GUIDs the lowest index wins; a null array gives -1.
int FindGUID(const OffsetPtr<OrvexGUID>& guids, UInt32 count, const OrvexGUID& guid)
{
    for (UInt32 i = 0; !guids.IsNull() && i < count; ++i)
        if (guids[i] == guid)
            return int(i);
    return -1;
}

// Gives "" instead of null, since callers build a std::string from the result.
const char* GroupName(const AudioMixerConstant& c, UInt32 group)
{
    const char* name = GetNameFromBuffer(c.groupNameBuffer.Get(), c.groupNameBufferLength, group);
    return name != nullptr ? name : "";
}

// Depth first from the groups without a parent, children in increasing index order; iterative, as
// a chain of groups may be as long as the stream allows.
void VisitGroups(const AudioMixerConstant& c, const char* subString, std::vector<OrvexGUID>& guids)
{
    // Children of each group by index (parent -1 as entry numGroups), in increasing order.
    const UInt32 roots = c.numGroups;
    // Counts are stored one slot late so that the running sum turns them into start offsets.
    // Parents -1, 0, 0 give first = 0, 2, 2, 2, 3 and children = 1, 2, 0: the children of group 0
    // are entries 0 and 1, and the root is entry 2.
    std::vector<UInt32> first(size_t(c.numGroups) + 2, 0), children(c.numGroups);
    for (UInt32 g = 0; g < c.numGroups; ++g)
    {
        const SInt32 parent = c.groups[g].parentConstantIndex;
        const UInt32 slot = parent < 0 ? roots : UInt32(parent);
        if (slot <= roots)
            ++first[slot + 1];
    }
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    // A moving copy of the starts, as first is still needed unchanged for the ranges below.
    std::vector<UInt32> fill(first.begin(), first.end() - 1);
    for (UInt32 g = 0; g < c.numGroups; ++g)
    {
        const SInt32 parent = c.groups[g].parentConstantIndex;
        const UInt32 slot = parent < 0 ? roots : UInt32(parent);
        if (slot <= roots)
            children[fill[slot]++] = g;
    }
    // A path holding the sub-string holds it in every path below; else only the part a group adds
    // (and the sub-string's length before it) is searched.
    struct Visit
    {
        UInt32 group;
        // Length of the parent's path, to which the shared path string is cut back before this
        // group's name is added.
        size_t pathLength;
        bool matched;
    };
    const size_t subLength = std::strlen(subString);
    std::vector<Visit> pending;
    std::string path;
    // Pushed from last to first, so the lowest index is popped first.
    for (UInt32 i = first[roots + 1]; i-- > first[roots];)
        pending.push_back({children[i], 0, false});
    // Each group is visited at most once, cycles included.
    std::vector<UInt8> seen(c.numGroups, 0);
    // Where each group's name starts, found in one pass (-1: past the buffer's end).
    std::vector<SInt64> nameAt(c.numGroups, -1);
    const char* buffer = c.groupNameBuffer.Get();
    // GetNameFromBuffer starts from the beginning on each call, so using it for each group would
    // take quadratic time.
    for (UInt32 g = 0, at = 0; buffer != nullptr && g < c.numGroups && at < c.groupNameBufferLength; ++g)
    {
        nameAt[g] = at;
        at += UInt32(strnlen(buffer + at, c.groupNameBufferLength - at)) + 1;
    }
    while (!pending.empty())
    {
        const Visit visit = pending.back();
        pending.pop_back();
        if (seen[visit.group])
            continue;
        seen[visit.group] = 1;
        // Cutting back is enough: in depth-first order, whatever was visited since the parent lies
        // below it, so the string still begins with the parent's path.
        path.resize(visit.pathLength);
        path += "/";
        if (nameAt[visit.group] >= 0)
            path.append(
                buffer + nameAt[visit.group],
                strnlen(buffer + nameAt[visit.group], c.groupNameBufferLength - size_t(nameAt[visit.group])));
        // A match may begin in the parent's path and end in the new name. With a sub-string of 3
        // and a parent path of 7 characters the search starts at 5, taking in the last 2 old
        // characters. An empty sub-string matches each visited group.
        const size_t from = visit.pathLength >= subLength ? visit.pathLength - subLength + 1 : 0;
        const bool matched = visit.matched || path.find(subString, from) != std::string::npos;
        if (matched)
            guids.push_back(c.groupGUIDs[visit.group]);
        for (UInt32 i = first[visit.group + 1]; i-- > first[visit.group];)
            pending.push_back({children[i], path.size(), matched});
    }
}
} // namespace

int FindGroupIndex(const AudioMixerConstant& c, const OrvexGUID& guid)
{
    return FindGUID(c.groupGUIDs, c.numGroups, guid);
}

int FindEffectIndex(const AudioMixerConstant& c, const OrvexGUID& guid)
{
    return FindGUID(c.effectGUIDs, c.numEffects, guid);
}

// Only hashes are stored to compare with, so the result is the first snapshot whose hash equals
// that of the name.
int GetSnapshotIndex(const AudioMixerConstant& c, const char* name)
{
    const UInt32 hash = HashMixerName(name);
    for (UInt32 s = 0; !c.snapshots.IsNull() && s < c.numSnapshots; ++s)
        if (c.snapshots[s].nameHash == hash)
            return int(s);
    return -1;
}

bool ValidateSnapshotIndex(const AudioMixerConstant& c, int index)
{
    // The sign is tested before the cast, so -1 from a failed lookup is refused.
    return index >= 0 && UInt32(index) < c.numSnapshots;
}

int GetExposedPropertyIndex(const AudioMixerConstant& c, const char* name)
{
    const UInt32 hash = HashMixerName(name);
    for (UInt32 x = 0; !c.exposedParameterNames.IsNull() && x < c.numExposedParameters; ++x)
        if (c.exposedParameterNames[x] == hash)
            return int(x);
    return -1;
}

// An unknown GUID and a group with an empty name both give an empty string; FindGroupIndex tells
// them apart.
std::string GetGroupNameFromGUID(const AudioMixerConstant& c, const OrvexGUID& guid)
{
    const int group = FindGroupIndex(c, guid);
    return group < 0 ? std::string() : std::string(GroupName(c, UInt32(group)));
}

std::string GetGroupPathFromGUID(const AudioMixerConstant& c, const OrvexGUID& guid)
{
    const int found = FindGroupIndex(c, guid);
    if (found < 0)
        return std::string();
    std::string path;
    // A validated constant's parents end at the master group; the step bound keeps any other finite.
    SInt32 at = found;
    for (UInt32 steps = 0; at >= 0 && UInt32(at) < c.numGroups && steps <= c.numGroups; ++steps)
    {
        // Built from the group upwards by prepending, so "Music" below "Master" becomes
        // "/Master/Music", the same form VisitGroups searches.
        path = "/" + std::string(GroupName(c, UInt32(at))) + path;
        at = c.groups[at].parentConstantIndex;
    }
    return path;
}

void GetGroupGUIDsContainingSubString(const AudioMixerConstant& c, const char* subString,
                                      std::vector<OrvexGUID>& guids)
{
    // Cleared before the early return, so a caller never sees results of an earlier search.
    guids.clear();
    if (c.groups.IsNull() || c.groupGUIDs.IsNull())
        return;
    VisitGroups(c, subString, guids);
}

AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& c, int type)
{
    // Type 0 (never baked) names no entry of the buffer: no definition, as for the other types.
    if (type < kEffectFirstPlugin)
        return nullptr;
    // The type is only an offset into this mixer's own name buffer: 1002 picks entry 2, and that
    // name is then looked up among the registered definitions.
    const char* name = GetNameFromBuffer(c.pluginEffectNameBuffer.Get(), c.pluginEffectNameBufferLength,
                                         UInt32(type - kEffectFirstPlugin));
    if (name == nullptr)
        return nullptr;
    int count = 0;
    AudioEffectInternalDefinition** definitions = GetAudioEffectDefinitions(&count);
    return GetAudioEffectDefinition(name, definitions, count);
}

// ---- faders' data ----

float ChannelGroupData::GetMeasuredVULevel(int channel) const
{
    // Index 8 is the maxima entry, hence the inclusive bound. The square root turns the stored
    // mean square into an RMS amplitude.
    return channel >= 0 && channel <= 8 ? std::sqrt(meters[channel].meanSquare) : 0.0f;
}

float ChannelGroupData::GetMeasuredPeakLevel(int channel) const
{
    // Taken from the held mean square, not from heldPeak, so this is a held RMS level and not a
    // sample peak.
    return channel >= 0 && channel <= 8 ? std::sqrt(meters[channel].heldMeanSquare) : 0.0f;
}

void ChannelGroupData::SetTimeConstants(int sampleRate)
{
    // Falling back to 48000 for a rate of zero or less avoids dividing by zero below.
    const double r = double(sampleRate > 0 ? sampleRate : 48000);
    // A per-sample smoothing step that covers 99% of a change in 0.3 seconds: at 48000 Hz that is
    // 14400 samples and a coefficient of about 0.00032.
    vuCoefficient = float(1.0 - std::pow(0.01, 1.0 / (0.3 * r)));
    // As a per-sample factor this falls to a tenth in 1.7 seconds, which is 81600 samples at 48000
    // Hz.
    peakRelease = float(std::pow(0.1, 1.0 / (1.7 * r)));
    // Over one second of samples this multiplies up to 10 to the power -0.5, about 0.316.
    holdDecay = float(std::pow(10.0, -0.5 / r));
    // Two seconds counted in samples, 96000 at 48000 Hz.
    holdTime = SInt32(2.0 * r);
}

// The Transfer templates are defined here and not in the header, so a further transfer class needs
// its own line below or its users won't link.
#define ORVEX_INSTANTIATE_MIXER_TRANSFER(TransferFunction)                                                   \
    template void GroupConstant::Transfer(TransferFunction&);                                                \
    template void EffectConstant::Transfer(TransferFunction&);                                               \
    template void SnapshotConstant::Transfer(TransferFunction&);                                             \
    template void AudioMixerConstant::Transfer(TransferFunction&);                                           \
    template void TransferAudioMixerConstant(TransferFunction&, AudioMixerConstant*&,                        \
                                             kinetra::memory::Allocator&);
ORVEX_INSTANTIATE_MIXER_TRANSFER(StreamedBinaryRead<false>)
ORVEX_INSTANTIATE_MIXER_TRANSFER(StreamedBinaryRead<true>)
ORVEX_INSTANTIATE_MIXER_TRANSFER(SafeBinaryRead)
ORVEX_INSTANTIATE_MIXER_TRANSFER(StreamedBinaryWrite<false>)
ORVEX_INSTANTIATE_MIXER_TRANSFER(StreamedBinaryWrite<true>)
ORVEX_INSTANTIATE_MIXER_TRANSFER(ProxyTransfer)
#undef ORVEX_INSTANTIATE_MIXER_TRANSFER
} // namespace mixer
} // namespace audio
