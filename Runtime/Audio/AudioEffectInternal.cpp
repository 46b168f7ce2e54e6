/*
 * Wraps audio effects, from plug-ins or from the kit's own types, in a reference-counted
 * description that holds both the plug-in's record and the kit's. For a plug-in effect, CreateDSP
 * pairs the description with a new state and passes that state to the kit as user data; the kit
 * then calls the forwarders, which fetch the state and reach the effect's functions through its
 * description. A state holds a reference to its description, so the description can outlive its
 * definition. GetAudioEffectDefinitions brings the list in line with the loaded plug-ins on each
 * call.
 */
#include "Runtime/Audio/AudioEffectInternal.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
size_t BoundedLength(const char* text, size_t size)
{
    return strnlen(text, size);
}

// Effect names fill 32 bytes without a terminator at full length: compared up to 32 bytes.
bool SameName(const char* a, const char* b)
{
    return std::strncmp(a, b, 32) == 0;
}

// Always terminates the copy, cutting the text if it has to: 32 unterminated bytes copied into a
// 32-byte buffer leave 31 and a 0. outSize must be at least 1, since outSize - 1 would wrap around
// at 0.
void CopyName(char* out, size_t outSize, const char* in, size_t inSize)
{
    const size_t length = std::min(BoundedLength(in, inSize), outSize - 1);
    std::memcpy(out, in, length);
    out[length] = 0;
}

char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(ORVEX_MALLOC(kMemAudio, length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// Runs no constructors, so the records made here must be valid with all their bytes zero. Null
// means either a count of 0 or no memory.
template <class T> T* AllocateZeroed(size_t count)
{
    if (count == 0)
        return nullptr;
    T* block = static_cast<T*>(ORVEX_MALLOC(kMemAudio, sizeof(T) * count));
    if (block != nullptr)
        std::memset(block, 0, sizeof(T) * count);
    return block;
}

// The count of 1 is the creator's reference. Release gives the block back with ORVEX_FREE, so a
// description must never be destroyed with delete.
AudioEffectInternalDescription* NewDescription()
{
    AudioEffectInternalDescription* description = AllocateZeroed<AudioEffectInternalDescription>(1);
    if (description != nullptr)
        description->refCount = 1;
    return description;
}

// Inserts at the head of a circular list. In an empty ring sentinel->next is the sentinel itself,
// so the third assignment sets the sentinel's own previous and no empty case is needed.
void LinkAfter(OrvexAudioEffectState* sentinel, OrvexAudioEffectState* state)
{
    state->previous = sentinel;
    state->next = sentinel->next;
    sentinel->next->previous = state;
    sentinel->next = state;
}

// A null next means the state was never linked. Afterwards the state points at itself, so a second
// call rewrites its own links and leaves the ring alone.
void Unlink(OrvexAudioEffectState* state)
{
    if (state->next == nullptr)
        return;
    state->previous->next = state->next;
    state->next->previous = state->previous;
    state->next = state->previous = state;
}

// Takes the two low flag bits from the clock and keeps the rest: state flags 13 with clock flags 2
// become 12 | 2 = 14. The relaxed loads give no order between the three values, so they may come
// from different clock updates.
void RefreshFromClock(OrvexAudioEffectState& state)
{
    const AudioMasterDSPInternal& clock = *static_cast<const AudioMasterDSPInternal*>(state.internal);
    const UInt32 flags = clock.flags.load(std::memory_order_relaxed);
    state.flags = (state.flags & ~UInt32(3)) | (flags & 3);
    state.currdsptick = clock.dspTick.load(std::memory_order_relaxed);
    state.samplerate = UInt32(clock.sampleRate.load(std::memory_order_relaxed));
}

AudioEffectInternalDescription* DescriptionOf(const OrvexAudioEffectState* state)
{
    return static_cast<AudioEffectInternalDescription*>(state->description);
}

// Unlinks before freeing, since ring neighbours would otherwise keep pointers to freed memory.
// Dropping the reference may free the description too, so nothing may use its definition through
// this state afterwards.
void FreeState(OrvexAudioEffectState* state)
{
    Unlink(state);
    if (AudioEffectInternalDescription* description = DescriptionOf(state))
        description->Release();
    ORVEX_FREE(kMemAudio, state);
}

// The unit's user data is its state; a kit error comes back as it is, no state as 36.
FMOD::Result StateOf(FMOD::DSPState* kitState, OrvexAudioEffectState*& state)
{
    void* userData = nullptr;
    const FMOD::Result result = kitState->instance->getUserData(&userData);
    state = static_cast<OrvexAudioEffectState*>(userData);
    if (result != FMOD::kOK)
        return result;
    return state != nullptr ? FMOD::kOK : FMOD::kErrInvalidHandle;
}

// A plug-in's failure is the kit's "unsupported".
FMOD::Result Mapped(int result)
{
    return result == 0 ? FMOD::kOK : FMOD::kErrUnsupported;
}

// Runs inside createDSP, so state->dsp is still null when the effect's create function sees the
// state; the clock values are filled in for it first. An effect with no create function counts as
// success.
FMOD::Result ForwardCreate(FMOD::DSPState* kitState)
{
    OrvexAudioEffectState* state = nullptr;
    if (const FMOD::Result result = StateOf(kitState, state))
        return result;
    RefreshFromClock(*state);
    const OrvexAudioEffectDefinition& definition = DescriptionOf(state)->definition;
    const int result = definition.create != nullptr ? definition.create(state) : 0;
    kitState->plugindata = state;
    return Mapped(result);
}

FMOD::Result ForwardRelease(FMOD::DSPState* kitState)
{
    OrvexAudioEffectState* state = nullptr;
    if (const FMOD::Result result = StateOf(kitState, state))
        return result;
    // Clears the user data first, so a callback that comes after this finds no state and returns
    // kErrInvalidHandle instead of reaching freed memory.
    kitState->instance->setUserData(nullptr);
    const OrvexAudioEffectDefinition& definition = DescriptionOf(state)->definition;
    // The effect's own release must run before FreeState: the state it receives and the definition
    // that holds the function may both go there.
    const int result = definition.release != nullptr ? definition.release(state) : 0;
    FreeState(state);
    return Mapped(result);
}

FMOD::Result ForwardReset(FMOD::DSPState* kitState)
{
    OrvexAudioEffectState* state = nullptr;
    if (const FMOD::Result result = StateOf(kitState, state))
        return result;
    const OrvexAudioEffectDefinition& definition = DescriptionOf(state)->definition;
    return Mapped(definition.reset != nullptr ? definition.reset(state) : 0);
}

FMOD::Result ForwardSetPosition(FMOD::DSPState* kitState, unsigned position)
{
    OrvexAudioEffectState* state = nullptr;
    if (const FMOD::Result result = StateOf(kitState, state))
        return result;
    const OrvexAudioEffectDefinition& definition = DescriptionOf(state)->definition;
    return Mapped(definition.setposition != nullptr ? definition.setposition(state, position) : 0);
}

FMOD::Result ForwardSetParameter(FMOD::DSPState* kitState, int index, float value)
{
    OrvexAudioEffectState* state = nullptr;
    if (const FMOD::Result result = StateOf(kitState, state))
        return result;
    const OrvexAudioEffectDefinition& definition = DescriptionOf(state)->definition;
    return Mapped(definition.setfloatparameter != nullptr ? definition.setfloatparameter(state, index, value)
                                                          : 0);
}

FMOD::Result ForwardGetParameter(FMOD::DSPState* kitState, int index, float* value, char* text)
{
    OrvexAudioEffectState* state = nullptr;
    if (const FMOD::Result result = StateOf(kitState, state))
        return result;
    const OrvexAudioEffectDefinition& definition = DescriptionOf(state)->definition;
    return Mapped(definition.getfloatparameter != nullptr
                      ? definition.getfloatparameter(state, index, value, text)
                      : 0);
}

// Mixer thread. A side-chain target's buffer holds what the senders added since its last block:
// cleared after processing, or before it when the unit missed blocks (bypassed, or inactive).
FMOD::Result ForwardRead(FMOD::DSPState* kitState, float* in, float* out, unsigned length, int inChannels,
                         int outChannels)
{
    OrvexAudioEffectState* state = nullptr;
    if (const FMOD::Result result = StateOf(kitState, state))
        return result;
    RefreshFromClock(*state);
    const size_t sideChainFloats =
        std::min(size_t(length) * size_t(std::max(inChannels, 0)), size_t(kAudioSideChainBufferFloats));
    bool clearAfter = false;
    if (state->sidechainbuffer != nullptr &&
        (state->flags & OrvexAudioEffectStateFlags_IsSideChainTarget) != 0)
    {
        // With blocks of 1024, tick 4096 after 3072 means no gap: the effect reads what was added
        // and the buffer is cleared afterwards. Tick 4096 after 1024 means missed blocks, so the
        // stale sums are cleared before the effect can read them. A new state has prevdsptick 0
        // and so usually starts with the clearing.
        if (state->currdsptick - state->prevdsptick != length)
            std::fill(state->sidechainbuffer, state->sidechainbuffer + sideChainFloats, 0.0f);
        else
            clearAfter = true;
    }
    const OrvexAudioEffectDefinition& definition = DescriptionOf(state)->definition;
    int result = 0;
    // Without a process function the block passes through unchanged; out must then have room for
    // length times inChannels floats.
    if (definition.process != nullptr)
        result = definition.process(state, in, out, length, inChannels, outChannels);
    else
        std::memcpy(out, in, sizeof(float) * size_t(length) * size_t(std::max(inChannels, 0)));
    // Stored after the effect has run, so during process the effect can still compare the two
    // ticks itself.
    state->prevdsptick = state->currdsptick;
    if (clearAfter)
        std::fill(state->sidechainbuffer, state->sidechainbuffer + sideChainFloats, 0.0f);
    return Mapped(result);
}

void InstallForwarders(FMOD::DSPDescription& kit)
{
    kit.create = ForwardCreate;
    kit.release = ForwardRelease;
    kit.reset = ForwardReset;
    kit.read = ForwardRead;
    kit.setposition = ForwardSetPosition;
    kit.setparameter = ForwardSetParameter;
    kit.getparameter = ForwardGetParameter;
}

// Both parameter arrays, zeroed; false when memory ran out.
bool AllocateParameters(AudioEffectInternalDescription& description, UInt32 count)
{
    description.definition.numparameters = count;
    description.definition.paramdefs = nullptr;
    if (count == 0)
        return true;
    description.kitParameters = AllocateZeroed<FMOD::DSPParameterDesc>(count);
    description.parameterDefinitions = AllocateZeroed<OrvexAudioParameterDefinition>(count);
    if (description.kitParameters == nullptr || description.parameterDefinitions == nullptr)
    {
        // One of the two allocations may have succeeded, so both go back and the count drops to 0.
        // The callers ignore the result: their loops run to definition.numparameters and so do
        // nothing.
        ORVEX_FREE(kMemAudio, description.kitParameters);
        ORVEX_FREE(kMemAudio, description.parameterDefinitions);
        description.kitParameters = nullptr;
        description.parameterDefinitions = nullptr;
        description.definition.numparameters = 0;
        return false;
    }
    description.definition.paramdefs = description.parameterDefinitions;
    description.kitDescription.numparameters = int(count);
    description.kitDescription.paramdesc = description.kitParameters;
    return true;
}

void FillKitParameter(FMOD::DSPParameterDesc& kit, const OrvexAudioParameterDefinition& parameter)
{
    kit.defaultval = parameter.defaultval;
    kit.min = parameter.min;
    kit.max = parameter.max;
    std::memcpy(kit.name, parameter.name, sizeof(kit.name));
    std::memcpy(kit.label, parameter.unit, sizeof(kit.label));
    // Makes a new copy that the kit record owns and Release frees; writing over the pointer
    // without freeing it would leak.
    kit.description = CopyText(parameter.description);
}

std::vector<AudioEffectInternalDefinition*>* s_Definitions = nullptr;
} // namespace

void FillParameterDisplay(OrvexAudioParameterDefinition& parameter)
{
    char unit[17] = {};
    CopyName(unit, sizeof(unit), parameter.unit, sizeof(parameter.unit));
    // A percent parameter running up to 1 gets a scale of 100, so 0.5 displays as 50; one running
    // up to 100 keeps a scale of 1. The percent comparison is exact, while ms and Hz match in any
    // letter case.
    parameter.displayscale = std::strcmp(unit, "%") == 0 && parameter.max == 1.0f ? 100.0f : 1.0f;
    parameter.displayexponent = StrICmp(unit, "ms") == 0 || StrICmp(unit, "Hz") == 0 ? 3.0f : 1.0f;
}

// ---- descriptions ----

AudioEffectInternalDescription*
AudioEffectInternalDescription::Create(const OrvexAudioEffectDefinition& source)
{
    AudioEffectInternalDescription* description = NewDescription();
    if (description == nullptr)
        return nullptr;
    description->definition = source;
    CopyName(description->kitDescription.name, sizeof(description->kitDescription.name), source.name,
             sizeof(source.name));
    // A plug-in built with other parameter records than ours cannot be read safely: none are taken.
    const bool readable =
        source.paramdefs != nullptr && source.paramstructsize >= sizeof(OrvexAudioParameterDefinition);
    AllocateParameters(*description, readable ? source.numparameters : 0);
    const UInt8* at = reinterpret_cast<const UInt8*>(source.paramdefs);
    // Steps by the plug-in's own record size, not ours: if ours were 56 bytes and the plug-in's
    // 64, the second record would be read at byte 64 and the last 8 bytes of each ignored.
    for (UInt32 i = 0; i < description->definition.numparameters; ++i, at += source.paramstructsize)
    {
        std::memcpy(&description->parameterDefinitions[i], at, sizeof(OrvexAudioParameterDefinition));
        FillKitParameter(description->kitParameters[i], description->parameterDefinitions[i]);
    }
    InstallForwarders(description->kitDescription);
    return description;
}

// Builds the description from a probe unit that lives only for this call. There are two ways to
// fail: no memory gives null with failed still false, while a unit the kit cannot make gives an
// empty description with failed true, so the caller must check both.
AudioEffectInternalDescription* AudioEffectInternalDescription::Create(int kitType, FMOD::System* system,
                                                                       bool& failed)
{
    failed = false;
    AudioEffectInternalDescription* description = NewDescription();
    if (description == nullptr)
        return nullptr;
    FMOD::DSP* probe = nullptr;
    if (system == nullptr || system->createDSPByType(kitType, &probe) != FMOD::kOK || probe == nullptr)
    {
        failed = true;
        ErrorString(Format("Instantiation of FMOD effect type %d failed", kitType));
        return description;
    }
    int count = 0;
    char name[32] = {};
    probe->getNumParameters(&count);
    probe->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    const char* shown = std::strncmp(name, "FMOD ", 5) == 0 ? name + 5 : name;
    // Dropping the 5-byte prefix leaves 27 of the 32 bytes, which is the bound; a larger one could
    // read past the end of name.
    CopyName(description->kitDescription.name, sizeof(description->kitDescription.name), shown,
             sizeof(name) - 5);
    CopyName(description->definition.name, sizeof(description->definition.name), shown, sizeof(name) - 5);
    description->definition.structsize = sizeof(OrvexAudioEffectDefinition);
    description->definition.paramstructsize = sizeof(OrvexAudioParameterDefinition);
    AllocateParameters(*description, UInt32(std::max(count, 0)));
    for (UInt32 i = 0; i < description->definition.numparameters; ++i)
    {
        OrvexAudioParameterDefinition& parameter = description->parameterDefinitions[i];
        char text[256] = {};
        probe->getParameterInfo(int(i), parameter.name, parameter.unit, text, sizeof(text), &parameter.min,
                                &parameter.max);
        probe->getParameter(int(i), &parameter.defaultval, nullptr, 0);
        // Changes only the exact text hz; the 3 bytes copied are the two letters and the
        // terminator. It has to happen before FillKitParameter so that both records carry the same
        // spelling.
        if (std::strncmp(parameter.unit, "hz", sizeof(parameter.unit)) == 0)
            std::memcpy(parameter.unit, "Hz", 3);
        FillParameterDisplay(parameter);
        FMOD::DSPParameterDesc& kit = description->kitParameters[i];
        // parameter.description is still null here, so this call copies no text and the next line
        // makes the one copy. Setting the definition's pointer earlier would make two copies and
        // leak the first.
        FillKitParameter(kit, parameter);
        kit.description = CopyText(text);
        // The definition's text is the description's own copy.
        parameter.description = kit.description;
    }
    probe->release();
    InstallForwarders(description->kitDescription);
    return description;
}

AudioEffectInternalDescription* AudioEffectInternalDescription::Create(const FMOD::DSPDescription& source)
{
    AudioEffectInternalDescription* description = NewDescription();
    if (description == nullptr)
        return nullptr;
    // Takes the source's fields first, then cuts the link to its parameter array, so that a count
    // of 0 or a failed allocation does not leave the kit record pointing at memory it does not
    // own.
    description->kitDescription = source;
    description->kitDescription.name[sizeof(description->kitDescription.name) - 1] = 0;
    description->kitDescription.numparameters = 0;
    description->kitDescription.paramdesc = nullptr;
    CopyName(description->definition.name, sizeof(description->definition.name), source.name,
             sizeof(source.name));
    description->definition.structsize = sizeof(OrvexAudioEffectDefinition);
    description->definition.paramstructsize = sizeof(OrvexAudioParameterDefinition);
    const int count = source.paramdesc != nullptr ? std::max(source.numparameters, 0) : 0;
    AllocateParameters(*description, UInt32(count));
    for (UInt32 i = 0; i < description->definition.numparameters; ++i)
    {
        const FMOD::DSPParameterDesc& from = source.paramdesc[i];
        OrvexAudioParameterDefinition& parameter = description->parameterDefinitions[i];
        std::memcpy(parameter.name, from.name, sizeof(parameter.name));
        std::memcpy(parameter.unit, from.label, sizeof(parameter.unit));
        parameter.min = from.min;
        parameter.max = from.max;
        parameter.defaultval = from.defaultval;
        FillParameterDisplay(parameter);
        FillKitParameter(description->kitParameters[i], parameter);
        description->kitParameters[i].description = CopyText(from.description);
        parameter.description = description->kitParameters[i].description;
    }
    InstallForwarders(description->kitDescription);
    return description;
}

// The texts go first, because their pointers live in the kitParameters array. The definition
// records free no text, as theirs belongs to the kit records or to the plug-in. The last reference
// frees the object itself, so a caller must not touch it after giving up its own.
void AudioEffectInternalDescription::Release()
{
    if (--refCount > 0)
        return;
    for (UInt32 i = 0; kitParameters != nullptr && i < definition.numparameters; ++i)
        ORVEX_FREE(kMemAudio, const_cast<char*>(kitParameters[i].description));
    ORVEX_FREE(kMemAudio, kitParameters);
    ORVEX_FREE(kMemAudio, parameterDefinitions);
    ORVEX_FREE(kMemAudio, this);
}

void AudioEffectInternalDescriptionPtr::Assign(AudioEffectInternalDescription* target)
{
    // The new target gains its reference before the old one loses its own: assigning the same
    // object at a count of 1 goes 1, 2, 1, where the other order would free it.
    if (target != nullptr)
        target->AddRef();
    AudioEffectInternalDescription* old = m_Target;
    m_Target = target;
    if (old != nullptr)
        old->Release();
}

// ---- definitions ----

AudioEffectInternalDefinition::AudioEffectInternalDefinition(const OrvexAudioEffectDefinition* definition,
                                                             bool keepInstances)
    : m_Description(AudioEffectInternalDescription::Create(*definition))
{
    m_ConstructionFailed = m_Description.Get() == nullptr;
    if (keepInstances)
    {
        // The ring's sentinel is a bare state used for its links; pointing at itself means empty.
        // If the allocation fails, m_Ring is null and units are simply not tracked.
        m_Ring = AllocateZeroed<OrvexAudioEffectState>(1);
        if (m_Ring != nullptr)
            m_Ring->next = m_Ring->previous = m_Ring;
    }
    m_Present = true;
}

AudioEffectInternalDefinition::AudioEffectInternalDefinition(int kitType)
    : m_KitType(kitType)
{
    AudioManager* manager = GetAudioManagerPtr();
    m_Description = AudioEffectInternalDescriptionPtr(AudioEffectInternalDescription::Create(
        kitType, manager != nullptr ? manager->GetFMODSystem() : nullptr, m_ConstructionFailed));
    m_ConstructionFailed = m_ConstructionFailed || m_Description.Get() == nullptr;
    m_Ring = AllocateZeroed<OrvexAudioEffectState>(1);
    if (m_Ring != nullptr)
        m_Ring->next = m_Ring->previous = m_Ring;
    m_Present = true;
}

AudioEffectInternalDefinition::~AudioEffectInternalDefinition()
{
    if (m_Ring != nullptr)
    {
        // Each release runs the release forwarder, which takes the state out of the ring.
        while (m_Ring->next != m_Ring)
        {
            OrvexAudioEffectState* state = m_Ring->next;
            FMOD::DSP* unit = static_cast<FMOD::DSP*>(state->dsp);
            if (unit != nullptr)
                unit->release();
            // Only the address is compared, since the forwarder may have freed the state by now.
            // If it is still first in the ring, unlinking it keeps the loop from running forever.
            if (m_Ring->next == state)
                Unlink(state);
        }
        ORVEX_FREE(kMemAudio, m_Ring);
    }
}

// Walks the ring without counting the sentinel, so the cost grows with the number of units.
// CreateDSP returns units of kit types before it reaches the linking, so they are not counted.
int AudioEffectInternalDefinition::CountInstances() const
{
    int count = 0;
    for (const OrvexAudioEffectState* at = m_Ring != nullptr ? m_Ring->next : nullptr;
         at != nullptr && at != m_Ring; at = at->next)
        ++count;
    return count;
}

FMOD::DSP* AudioEffectInternalDefinition::CreateDSP(FMOD::System* system, void* effectData,
                                                    float* sideChainBuffer)
{
    if (system == nullptr)
        return nullptr;
    FMOD::DSP* unit = nullptr;
    if (m_KitType != 0)
        return system->createDSPByType(m_KitType, &unit) == FMOD::kOK ? unit : nullptr;
    AudioEffectInternalDescription* description = m_Description.Get();
    if (description == nullptr)
        return nullptr;
    OrvexAudioEffectState* state = AllocateZeroed<OrvexAudioEffectState>(1);
    if (state == nullptr)
        return nullptr;
    state->structsize = OrvexAudioEffectStateStructSize;
    state->effectdata = effectData;
    state->sidechainbuffer = sideChainBuffer;
    state->internal = &g_AudioMasterDSPInternal;
    // This reference belongs to the state and is given back in FreeState.
    description->AddRef();
    state->description = description;
    if ((description->definition.flags & OrvexAudioEffectDefinitionFlags_IsSideChainTarget) != 0)
        state->flags |= OrvexAudioEffectStateFlags_IsSideChainTarget;
    if (m_Ring != nullptr)
        LinkAfter(m_Ring, state);
    else
        state->next = state->previous = state;
    // The description is shared by the definition's units, so the state is lent to it for this one
    // call and then taken out again. Two calls on the same definition must not overlap, or a unit
    // could receive the other's state. The state has to be filled in by now, because the create
    // forwarder reads it during the call.
    description->kitDescription.userdata = state;
    const FMOD::Result result = system->createDSP(&description->kitDescription, &unit);
    description->kitDescription.userdata = nullptr;
    if (result != FMOD::kOK || unit == nullptr)
    {
        FreeState(state);
        return nullptr;
    }
    state->dsp = unit;
    return unit;
}

// ---- the definition list ----

AudioEffectInternalDefinition** GetAudioEffectDefinitions(int* count)
{
    if (s_Definitions == nullptr)
        s_Definitions = new std::vector<AudioEffectInternalDefinition*>();
    std::vector<AudioEffectInternalDefinition*>& list = *s_Definitions;
    if (list.capacity() == 0)
        list.reserve(1024);
    // Plug-in definitions must be found again to stay.
    for (AudioEffectInternalDefinition* definition : list)
        definition->m_Present = definition->GetKitType() != 0;
    const unsigned plugins = PluginsGetCount();
    for (unsigned p = 0; p < plugins; ++p)
    {
        OrvexAudioEffectDefinition** exported = nullptr;
        const int exportedCount = GetAudioEffectDefinitions(p, &exported);
        for (int e = 0; exported != nullptr && e < exportedCount; ++e)
        {
            const OrvexAudioEffectDefinition* candidate = exported[e];
            if (candidate == nullptr)
                continue;
            // The first effect to claim a name keeps it: a second plug-in exporting the same name
            // finds the existing entry and adds nothing.
            AudioEffectInternalDefinition* found = nullptr;
            for (AudioEffectInternalDefinition* definition : list)
                if (definition->GetDescription() != nullptr &&
                    SameName(definition->GetDefinition().name, candidate->name))
                {
                    found = definition;
                    break;
                }
            if (found != nullptr)
            {
                found->m_Present = true;
                continue;
            }
            AudioEffectInternalDefinition* made =
                ORVEX_NEW(AudioEffectInternalDefinition, kMemAudio)(candidate, true);
            if (made->ConstructionFailed())
                ORVEX_DELETE(made, kMemAudio);
            else
                list.push_back(made);
        }
    }
    for (size_t i = 0; i < list.size();)
    {
        if (list[i]->m_Present)
        {
            ++i;
            continue;
        }
        AudioEffectInternalDefinition* gone = list[i];
        // The last entry fills the gap and i stays put, since that entry has not been checked: A,
        // gone, C, D becomes A, D, C, and D is looked at next. The order of the list is not kept.
        ORVEX_DELETE(gone, kMemAudio);
        list[i] = list.back();
        list.pop_back();
    }
    if (count != nullptr)
        *count = int(list.size());
    // The returned array is the list's own storage: the next call may reorder, shrink or move it,
    // so callers should not hold on to it.
    return list.empty() ? nullptr : list.data();
}

// Passing null or a count of 0 makes it rescan the plug-ins; a caller with several names to look
// up can pass an array it already has. The result is null when no name matches.
AudioEffectInternalDefinition*
GetAudioEffectDefinition(const char* name, AudioEffectInternalDefinition** definitions, int count)
{
    if (definitions == nullptr || count == 0)
        definitions = GetAudioEffectDefinitions(&count);
    for (int i = 0; definitions != nullptr && i < count; ++i)
        if (SameName(definitions[i]->GetDefinition().name, name))
            return definitions[i];
    return nullptr;
}

// Deleting a definition also releases the units in its ring, so pointers to definitions or to
// those units are void after this. The next request for definitions builds the list anew.
void ClearAudioEffectDefinitions()
{
    if (s_Definitions == nullptr)
        return;
    for (AudioEffectInternalDefinition* definition : *s_Definitions)
        ORVEX_DELETE(definition, kMemAudio);
    s_Definitions->clear();
}
