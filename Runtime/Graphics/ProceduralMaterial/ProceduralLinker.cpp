// Linking a batch of procedural materials into one kit handle: every output gets a derived output
// in its texture's format, channel layout and mipmap count; colliding UIDs of a second instance of
// one graph are renumbered; the size and seed may become constants; a lone clone stores or reuses
// its package's linked data. A material that fails is flagged broken; the others go on.
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceArchive.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

// Gives the free functions below a way to a material's texture pointers and linked data.
// SetLinkedData drops the old record before it counts the new one, so it must not be passed the
// record the material already holds: with a count of 1 that would be freed first.
struct ProceduralLinkerAccess
{
    static std::vector<ProceduralTexture*>& Textures(ProceduralMaterial& material) { return material.m_TexturePointers; }
    static void SetLinkedData(ProceduralMaterial& material, SubstanceLinkedData* linked)
    {
        material.ReleaseLinkedData();
        material.m_LinkedData = linked;
        ++linked->refCount;
    }
};

namespace
{
// The linker context and handle of one run, released on every way out.
struct LinkerSession
{
    SubstanceLinkerContext_* context = nullptr;
    SubstanceLinkerHandle_* handle = nullptr;

    ~LinkerSession() { Release(); }
    bool Init(SubstanceLinkerUIDCollisionCallback collision)
    {
        if (substanceLinkerContextInit(&context, kSubstanceLinkerApiVersion, kSubstanceLinkerTarget) != 0)
        {
            // Null keeps Release away from whatever the failed call left in the pointer.
            context = nullptr;
            return false;
        }
        if (collision != nullptr &&
            substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision,
                                              reinterpret_cast<void*>(collision)) != 0)
            return false;
        if (substanceLinkerHandleInit(&handle, context) != 0)
        {
            handle = nullptr;
            return false;
        }
        return true;
    }
    // The handle goes before the context it was made from. Both pointers end as null, so the early
    // call in PackSubstances and the later one from the destructor don't release twice.
    void Release()
    {
        if (handle != nullptr)
            substanceLinkerHandleRelease(handle);
        handle = nullptr;
        if (context != nullptr)
            substanceLinkerContextRelease(context);
        context = nullptr;
    }
};

// The pushed marks live in the packages but describe one linker handle. Left over, they would make
// the next run skip a push that its new handle needs. Clearing a package shared by several
// materials more than once does no harm.
void ClearPackageRunState(const std::vector<ProceduralMaterial*>& batch)
{
    for (ProceduralMaterial* material : batch)
        if (SubstanceArchive* package = material->GetCachedPackage())
        {
            package->m_isPushed = false;
            package->m_PushedPrototypes.clear();
        }
}

void MarkBroken(const std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        material->EnableFlag(kProcFlagBroken);
}

// An input fixed at link time may be absent from the linked handle without that being an error.
// Without the flag, size and seed count as ordinary inputs.
bool IsConstantInput(const ProceduralMaterial& material, const SubstanceInput& input)
{
    return material.IsFlagSet(kProcFlagConstSizeAndSeed) &&
           (input.name == "$outputsize" || input.name == "$randomseed");
}

// Data stored without input UIDs: the package linked alone tells them, by input index.
bool ReadInputIdentifiers(ProceduralMaterial& material, const SubstanceArchive& package)
{
    // A session of its own keeps this link apart from the batch's linker. It has to outlive the
    // kit handle below, as the linked bytes belong to the linker and aren't copied.
    LinkerSession session;
    const void* data = nullptr;
    size_t size = 0;
    if (!session.Init(nullptr) ||
        substanceLinkerHandlePushAssemblyMemory(session.handle, package.GetBufferData(), package.GetBufferSize()) != 0 ||
        substanceLinkerHandleLink(session.handle, &data, &size) != 0)
        return false;
    SubstanceSystem* system = GetSubstanceSystemPtr();
    SubstanceHandle_* handle = nullptr;
    if (system == nullptr || substanceHandleInit(&handle, system->GetContext(), data, size, nullptr) != 0)
        return false;
    std::vector<SubstanceInput>& inputs = material.GetSubstanceInputs();
    // The stored inputs are taken to be in the kit's order: input 3 gets the identifier of the
    // kit's input 3. One without a description keeps the identifier it had.
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        SubstanceInputDesc_ desc;
        if (substanceHandleGetInputDesc(handle, (unsigned int)i, &desc) == 0)
            inputs[i].internalIdentifier = desc.inputId;
    }
    substanceHandleRelease(handle);
    return true;
}

// Link-format code of a device format.
unsigned int LinkerFormatCode(TextureFormat format)
{
    // Both PVRTC formats share one code. RGBA32 and ARGB32 both fall to 0; their different channel
    // order is settled in DescribeOutput.
    switch ((int)format)
    {
    case kTexFormatDXT1: return 1;
    case kTexFormatDXT5: return 17;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4: return 7;
    case kTexFormatETC_RGB4: return 11;
    default: return 0;
    }
}

// Names the output and channel to read from. Levels of 1 to 0 reverse the channel and 0 to 1 keep
// it; the default 0 to 0 is for descriptions whose levels field is 0.
SubstanceLinkerChannel_ Channel(unsigned int uid, unsigned int channel, float low = 0.0f, float high = 0.0f)
{
    SubstanceLinkerChannel_ entry;
    entry.outputUID = uid;
    entry.channel = channel;
    entry.levelMin = low;
    entry.levelMax = high;
    return entry;
}

// The levels field covers the description as a whole, so once one channel is reversed the others
// need an explicit 0 to 1 in place of the default 0 to 0.
SubstanceLinkerOutputDesc_ DescribeOutput(const ProceduralTexture& texture)
{
    const unsigned int self = texture.GetSubstanceTextureUID();
    SubstanceLinkerChannel_ rgba[4];
    unsigned int levels = 0;
    switch (texture.GetUsageMode())
    {
    case kTexUsageNormalmapDXT5nm:
        // X of the normal goes to alpha and the reversed Y fills red, green and blue; Z isn't
        // stored.
        rgba[0] = rgba[1] = rgba[2] = Channel(self, 1, 1.0f, 0.0f);
        rgba[3] = Channel(self, 0, 0.0f, 1.0f);
        levels = 1;
        break;
    case kTexUsageNormalmapPlain:
        rgba[0] = Channel(self, 0, 0.0f, 1.0f);
        rgba[1] = Channel(self, 1, 1.0f, 0.0f);
        rgba[2] = Channel(self, 2, 0.0f, 1.0f);
        rgba[3] = Channel(self, 3, 0.0f, 1.0f);
        levels = 1;
        break;
    default:
    {
        // Alpha comes from another output only when both the choice and its UID are set, otherwise
        // from this one. A grayscale source is read from channel 0, any other from channel 3.
        const unsigned int alphaSource = texture.GetAlphaSource() != 0 && texture.GetSubstanceAlphaSourceUID() != 0
                                             ? texture.GetSubstanceAlphaSourceUID()
                                             : self;
        const bool inverted = texture.GetAlphaSourceIsInverted();
        for (unsigned int c = 0; c < 3; ++c)
            rgba[c] = inverted ? Channel(self, c, 0.0f, 1.0f) : Channel(self, c);
        rgba[3] = inverted ? Channel(alphaSource, texture.GetAlphaSourceIsGrayscale() ? 0 : 3, 1.0f, 0.0f)
                           : Channel(alphaSource, texture.GetAlphaSourceIsGrayscale() ? 0 : 3);
        levels = inverted ? 1 : 0;
        break;
    }
    }
    SubstanceLinkerOutputDesc_ desc;
    // ARGB32 holds alpha first.
    const bool alphaFirst = texture.GetTextureFormat() == kTexFormatARGB32;
    // For ARGB32, c = 0 takes rgba[3], the alpha, and c = 1, 2, 3 take rgba[0], rgba[1], rgba[2].
    for (int c = 0; c < 4; ++c)
        desc.channels[c] = alphaFirst ? rgba[(c + 3) % 4] : rgba[c];
    desc.levels = levels;
    return desc;
}

// Returns 0 or the first error, at which the remaining textures are left without a derived output.
// The caller must have settled the texture and alpha source UIDs before, because the descriptions
// refer to them.
unsigned int ProceduralShuffleOutputs(SubstanceLinkerHandle_* handle, std::vector<ProceduralTexture*>& textures,
                                      std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTexture* texture : textures)
    {
        if (texture == nullptr)
            continue;
        // Has to be saved before the derived output's UID replaces it below.
        texture->SetPreLinkUID(texture->GetSubstanceTextureUID());
        const SubstanceLinkerOutputDesc_ desc = DescribeOutput(*texture);
        unsigned int uid = 0;
        const unsigned int result =
            substanceLinkerHandleCreateOutput(handle, &uid, LinkerFormatCode(texture->GetTextureFormat()),
                                              (unsigned int)texture->GetMipmapCountRequested(),
                                              kSubstanceOutputDescChannels, &desc);
        if (result != 0)
            return result;
        texture->SetSubstanceShuffledUID(uid);
        // An input that changes the alpha source changes this texture too.
        if (texture->GetAlphaSource() != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(texture->GetSubstanceAlphaSourceBaseUID()) != 0)
                    input.alteredTexturesUID.insert(texture->GetSubstanceBaseTextureUID());
    }
    return 0;
}

// The call doesn't say which material it concerns, so that is taken from m_PackedSubstance. Old
// UIDs are compared with the base ones, and the new number goes into the shuffled field alone,
// which lets the next run start again from the base.
void ProceduralHandleUIDConflict(SubstanceLinkerHandle_*, unsigned int kind, unsigned int oldUID, unsigned int newUID)
{
    ProceduralMaterial* material = ProceduralMaterial::m_PackedSubstance;
    if (material == nullptr)
        return;
    if (kind == 0)
    {
        // No early exit here: several textures can take their alpha from the renumbered output.
        for (ProceduralTexture* texture : ProceduralLinkerAccess::Textures(*material))
        {
            if (texture == nullptr)
                continue;
            if (texture->GetSubstanceBaseTextureUID() == oldUID)
                texture->SetSubstanceShuffledUID(newUID);
            if (texture->GetSubstanceAlphaSourceBaseUID() == oldUID)
                texture->SetSubstanceAlphaSourceShuffledUID(newUID);
        }
        return;
    }
    for (SubstanceInput& input : material->GetSubstanceInputs())
        if (input.internalIdentifier == oldUID)
        {
            input.shuffledIdentifier = newUID;
            return;
        }
}

// Pushes, shuffles and constifies one material; false when it broke (reported).
bool AddToLink(SubstanceLinkerHandle_* handle, ProceduralMaterial& material)
{
    SubstanceArchive* package = material.GetCachedPackage();
    std::vector<ProceduralTexture*>& textures = ProceduralLinkerAccess::Textures(material);
    std::vector<SubstanceInput>& inputs = material.GetSubstanceInputs();
    // Set before the push, because the collision callback needs to know whose UIDs to change.
    ProceduralMaterial::m_PackedSubstance = &material;
    // Undoes the numbers of an earlier run. This has to precede the push, whose collisions
    // overwrite the shuffled UIDs; done afterwards, it would wipe the new numbers.
    for (ProceduralTexture* texture : textures)
        if (texture != nullptr)
            texture->SetSubstanceShuffledUID(texture->GetSubstanceBaseTextureUID());

    // An identifier of 0 on the first input is taken to mean that all of them are missing.
    if (package != nullptr && !inputs.empty() && inputs[0].internalIdentifier == 0 &&
        !ReadInputIdentifiers(material, *package))
    {
        ErrorStringObject("Failed to initialize substance linker", &material);
        return false;
    }
    for (SubstanceInput& input : inputs)
        input.shuffledIdentifier = input.internalIdentifier;
    for (ProceduralTexture* texture : textures)
        if (texture != nullptr)
            texture->SetSubstanceAlphaSourceShuffledUID(texture->GetSubstanceAlphaSourceBaseUID());

    // Say A and B use one graph of a package and C another. A pushes the package, B pushes it
    // again and has its UIDs renumbered, and C uses what is already there.
    const std::string& prototype = material.GetPrototypeName();
    // A second instance of one graph is pushed again and renumbered; another graph of a pushed
    // package is already in the linker.
    if (package == nullptr || !package->m_isPushed || package->m_PushedPrototypes.count(prototype) != 0)
    {
        // A null package ends here with an error, so the code after this block can use the pointer
        // unchecked.
        if (package == nullptr ||
            substanceLinkerHandlePushAssemblyMemory(handle, package->GetBufferData(), package->GetBufferSize()) != 0)
        {
            ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", &material);
            return false;
        }
        package->m_isPushed = true;
    }
    package->m_PushedPrototypes.insert(prototype);

    const unsigned int result = ProceduralShuffleOutputs(handle, textures, inputs);
    if (result != 0)
    {
        ErrorStringObject(Format("Failed to pack substance (ShuffleOutputs, %d)", (int)result), &material);
        return false;
    }
    if (material.IsFlagSet(kProcFlagConstSizeAndSeed))
        for (const SubstanceInput& input : inputs)
        {
            if (!IsConstantInput(material, input))
                continue;
            // The constants are passed as integers, and by shuffled identifier, so that this
            // instance's input is the one fixed.
            const int values[4] = {(int)input.value.scalar[0], (int)input.value.scalar[1], (int)input.value.scalar[2],
                                   (int)input.value.scalar[3]};
            // A failure here doesn't break the material: the loop stops, and inputs not yet fixed
            // stay variable.
            if (substanceLinkerConstifyInput(handle, input.shuffledIdentifier, values) != 0)
                break;
        }
    return true;
}

// Each input's index in the handle; false when an input the handle must have is missing.
bool AssignInputIndices(ProceduralMaterial& material, SubstanceHandle_* handle)
{
    bool complete = true;
    for (SubstanceInput& input : material.GetSubstanceInputs())
    {
        int found = -1;
        SubstanceInputDesc_ desc;
        for (unsigned int i = 0; substanceHandleGetInputDesc(handle, i, &desc) == 0; ++i)
            if (desc.inputId == input.shuffledIdentifier)
            {
                found = (int)i;
                break;
            }
        // A missing input stores -1 as unsigned, the largest value. For a constant input that is
        // expected; for any other the result becomes false, though the remaining inputs still get
        // their indices.
        input.internalIndex = (unsigned int)found;
        if (found < 0 && !IsConstantInput(material, input))
            complete = false;
    }
    return complete;
}
} // namespace

// A material taken into the link ends up either holding the shared record or flagged broken. Those
// already broken, and kept bakes, are passed over.
void ProceduralMaterial::PackSubstances(std::vector<ProceduralMaterial*>& batch)
{
    if (batch.empty())
        return;
    // Declared before the session and so destroyed after it: on each return the linker goes first,
    // then the marks and the packed pointer are reset.
    struct RunStateGuard
    {
        const std::vector<ProceduralMaterial*>& batch;
        ~RunStateGuard()
        {
            ClearPackageRunState(batch);
            ProceduralMaterial::m_PackedSubstance = nullptr;
        }
    } runState{batch};

    LinkerSession session;
    if (!session.Init(ProceduralHandleUIDConflict))
    {
        ErrorString("Failed to initialize substance linker");
        MarkBroken(batch);
        return;
    }

    std::vector<ProceduralMaterial*> linked;
    for (ProceduralMaterial* material : batch)
    {
        if (material->IsFlagSet(kProcFlagBroken) || material->GetLoadingBehavior() == kProceduralBakeAndKeep)
            continue;
        if (AddToLink(session.handle, *material))
            linked.push_back(material);
        else
            material->EnableFlag(kProcFlagBroken);
    }
    if (linked.empty())
        return;

    if (substanceLinkerHandleSelectOutputs(session.handle, kSubstanceSelectClear, 0) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkBroken(linked);
        return;
    }
    // Runs backwards because a failing material is erased: those still to come have lower indices
    // and don't move. The test precedes the decrement, so the unsigned m is never used below 0:
    // size 2 gives 1, then 0.
    for (size_t m = linked.size(); m-- > 0;)
    {
        for (ProceduralTexture* texture : linked[m]->m_TexturePointers)
        {
            if (texture == nullptr)
                continue;
            const unsigned int result =
                substanceLinkerHandleSelectOutputs(session.handle, kSubstanceSelectOne, texture->GetPreLinkUID());
            if (result != 0)
            {
                ErrorStringObject(Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", (int)result),
                                  linked[m]);
                linked[m]->EnableFlag(kProcFlagBroken);
                linked.erase(linked.begin() + (std::ptrdiff_t)m);
                break;
            }
        }
    }
    if (linked.empty())
        return;

    SubstanceLinkedData* record = ORVEX_NEW(SubstanceLinkedData, kMemSubstance)();
    if (record == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkBroken(linked);
        return;
    }
    // A clone linked by itself gives bytes that depend on one package and prototype, so the
    // package can store them for the next such clone. Any other batch keeps its bytes in the
    // record.
    ProceduralMaterial* lone = linked.size() == 1 && linked[0]->IsFlagSet(kProcFlagClone) ? linked[0] : nullptr;
    SubstanceArchive* lonePackage = lone != nullptr ? lone->GetCachedPackage() : nullptr;
    unsigned char* data = nullptr;
    size_t size = 0;
    bool packageOwnsData = false;
    // The link is skipped, but not the pushes above, which gave this material's textures and
    // inputs their UIDs.
    if (lonePackage != nullptr && lonePackage->IsCloneDataAvailable(lone->GetPrototypeName()))
    {
        data = lonePackage->GetLinkedBinaryData(lone->GetPrototypeName());
        size = lonePackage->GetLinkedBinarySize(lone->GetPrototypeName());
        packageOwnsData = true;
    }
    else
    {
        // These bytes belong to the linker, so the package or the code below has to copy them
        // before the session is released.
        const void* linkedBytes = nullptr;
        if (substanceLinkerHandleLink(session.handle, &linkedBytes, &size) != 0)
        {
            ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", linked[0]);
            MarkBroken(linked);
            ORVEX_DELETE(record, kMemSubstance);
            return;
        }
        if (lonePackage != nullptr)
        {
            if (lonePackage->SaveLinkedBinaryData(lone->GetPrototypeName(), linkedBytes, size))
            {
                data = lonePackage->GetLinkedBinaryData(lone->GetPrototypeName());
                packageOwnsData = true;
            }
            else
                WarningStringObject(Format("Failed to save SBSBIN data for material %s", lone->GetName()), lone);
        }
        if (!packageOwnsData)
        {
            // An empty result still asks for 1 byte, so null can only mean that memory ran out.
            data = static_cast<unsigned char*>(malloc_internal(size != 0 ? size : 1, 32, kMemSubstance,
                                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                                               __LINE__));
            if (data == nullptr)
            {
                ErrorString("Could not allocate memory for Substance linked data");
                MarkBroken(linked);
                ORVEX_DELETE(record, kMemSubstance);
                return;
            }
            memcpy(data, linkedBytes, size);
        }
    }
    record->data = data;
    // Tells ReleaseLinkedData whether to free the bytes; the package's copy has to stay for other
    // clones.
    record->packageOwned = packageOwnsData;

    ClearPackageRunState(batch);
    // The linker is done with once the bytes are copied. The kit handle made below is given data
    // itself, which must therefore live as long as the handle.
    session.Release();
    SubstanceSystem* system = GetSubstanceSystemPtr();
    if (system == nullptr || substanceHandleInit(&record->handle, system->GetContext(), data, size, nullptr) != 0)
    {
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", linked[0]);
        MarkBroken(linked);
        if (!packageOwnsData)
            ORVEX_FREE(kMemSubstance, data);
        ORVEX_DELETE(record, kMemSubstance);
        return;
    }

    // The materials share one record. With three of them, one of which fails, the count ends at 2
    // and the second release frees it.
    for (ProceduralMaterial* material : linked)
    {
        if (!AssignInputIndices(*material, record->handle))
        {
            ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", material);
            material->EnableFlag(kProcFlagBroken);
            continue;
        }
        ProceduralLinkerAccess::SetLinkedData(*material, record);
    }
    // Nobody took the record, so no later release would free it. The handle goes first, then the
    // bytes it was made from.
    if (record->refCount == 0)
    {
        substanceHandleRelease(record->handle);
        if (!packageOwnsData)
            ORVEX_FREE(kMemSubstance, data);
        ORVEX_DELETE(record, kMemSubstance);
    }
}
