// A procedural material between loading and destruction: waking and resolving what it needs,
// queueing itself, run-time clones, rebuild requests, the animation clock, the global reload and
// the release of its kit resources. Main thread.

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceArchive.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Graphics/Texture2D.h"

#include <cstring>

// Dependencies are resolved first, because the alpha-source fix walks the pointers that
// AwakeDependencies fills. The two do-nothing behaviours aren't queued here, yet the system is
// still told that the material exists.
void ProceduralMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AwakeDependencies(false);
    FixAlphaSourcesUIDs();
    SubstanceSystem* system = GetSubstanceSystemPtr();
    if (system == nullptr)
        return;
    if (m_LoadingBehavior != kProceduralDoNothing && m_LoadingBehavior != kProceduralDoNothingAndCache)
        system->QueueSubstance(this);
    system->NotifySubstanceCreation(this);
}

// Fills in the alpha source's base UID where it is still 0. The source is the first texture of
// this material whose type equals the wanted alpha source; a texture with alpha source 0 is left
// as it is.
void ProceduralMaterial::FixAlphaSourcesUIDs()
{
    for (ProceduralTexture* texture : m_TexturePointers)
    {
        if (texture == nullptr || texture->GetAlphaSource() == 0 || texture->GetSubstanceAlphaSourceBaseUID() != 0)
            continue;
        for (ProceduralTexture* source : m_TexturePointers)
            if (source != nullptr && source->GetType() == texture->GetAlphaSource())
            {
                // The base UID goes into the high 32 bits and the OR keeps the old value: base 5
                // over a stored 3 gives 0x500000003.
                texture->SetSubstanceAlphaSourceUID(((UInt64)source->GetSubstanceBaseTextureUID() << 32) |
                                                    texture->GetSubstanceAlphaSourceUID());
                break;
            }
    }
}

// Runs again on the same material after Clone and RebuildClone change its textures, so it reuses
// the texture input entries it finds. At the first missing dependency it flags the material broken
// and leaves the later steps undone.
void ProceduralMaterial::AwakeDependencies(bool)
{
    if (m_Textures.empty())
    {
        EnableFlag(kProcFlagBroken);
        return;
    }
    m_CachedPackage = m_SubstancePackage;
    if (m_CachedPackage == nullptr)
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        // Baked textures can be kept without a package; the other behaviours need one to generate
        // from.
        if (m_LoadingBehavior != kProceduralBakeAndKeep)
        {
            EnableFlag(kProcFlagBroken);
            return;
        }
    }
    // k counts image inputs alone, so the second image input uses m_TextureInputs[1] even when
    // numeric inputs stand between the two.
    size_t k = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != kSubstanceInputImage)
            continue;
        if (k >= m_TextureInputs.size())
        {
            TextureInput made;
            made.inputParameters = new SubstanceTextureInput_();
            std::memset(made.inputParameters, 0, sizeof(SubstanceTextureInput_));
            m_TextureInputs.push_back(made);
        }
        Texture2D* texture = input.value.texture;
        m_TextureInputs[k].texture = texture;
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        ++k;
    }
    m_TexturePointers.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        m_TexturePointers[i] = texture;
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            EnableFlag(kProcFlagBroken);
            return;
        }
        texture->SetOwner(this); // only the first owner counts
    }
}

// The copy shares the source's textures until RebuildClone replaces them. The pointers to linked
// data and texture input buffers aren't copied, as each material's destructor releases its own;
// AwakeDependencies builds new entries for the copy.
ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* copy = ORVEX_NEW(ProceduralMaterial, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    if (copy == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(copy);
    copy->Reset();
    copy->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    copy->m_SubstancePackage = m_SubstancePackage;
    copy->m_PrototypeName = m_PrototypeName;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_Textures = m_Textures;
    copy->m_AnimationUpdateRate = m_AnimationUpdateRate;
    {
        AutoLock lock(m_InputMutex);
        copy->m_Inputs = m_Inputs;
    }
    copy->m_LoadingBehavior = m_LoadingBehavior;
    // Replaces the whole flag word, including a broken mark left by the earlier wake-up, which ran
    // before the copy had its textures. A clone's size and seed stay adjustable, so the constant
    // flag is dropped.
    copy->m_Flags = (m_Flags & ~(unsigned int)kProcFlagConstSizeAndSeed) | kProcFlagClone | kProcFlagCloneNeedsRebuild;
    copy->AwakeDependencies(false);
    return copy;
}

// Gives the clone its own textures in place of those shared with its source. The flag is cleared
// before the early return, so a kept bake in a playing world goes on sharing and isn't tried
// again.
void ProceduralMaterial::RebuildClone()
{
    EnableFlag(kProcFlagCloneNeedsRebuild, false);
    if (IsWorldPlaying() && m_LoadingBehavior == kProceduralBakeAndKeep)
        return;
    for (PPtr<ProceduralTexture>& reference : m_Textures)
    {
        ProceduralTexture* texture = reference;
        ProceduralTexture* clone = texture != nullptr ? texture->Clone(this) : nullptr;
        reference = PPtr<ProceduralTexture>(clone);
    }
    {
        AutoLock lock(m_InputMutex);
        for (SubstanceInput& input : m_Inputs)
            input.flags |= kInputFlagRepush;
    }
    AwakeDependencies(false);
    if (m_LoadingBehavior == kProceduralDoNothing || m_LoadingBehavior == kProceduralDoNothingAndCache)
        EnableFlag(kProcFlagForceGenerate);
}

void ProceduralMaterial::RebuildTextures()
{
    // Must come before queueing, or the system would be handed a clone that still points at its
    // source's textures.
    if (IsFlagSet(kProcFlagCloneNeedsRebuild))
        RebuildClone();
    if (IsWorldPlaying() && m_LoadingBehavior == kProceduralBakeAndKeep)
        return;
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->QueueSubstance(this);
}

void ProceduralMaterial::RebuildTexturesImmediately()
{
    RebuildTextures();
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->WaitFinished(this);
}

bool ProceduralMaterial::IsProcessing() const
{
    SubstanceSystem* system = GetSubstanceSystemPtr();
    return system != nullptr && system->IsSubstanceProcessing(this);
}

// A rate of zero or below turns the clock off. Otherwise it is in milliseconds: with 40 and a last
// update at 2.0 s, 2.03 is too early, 2.05 is due and so is 0.5.
void ProceduralMaterial::UpdateAnimation(float t)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // A clock that went back counts as due.
    if (t >= m_AnimationTime && t <= m_AnimationTime + (float)m_AnimationUpdateRate / 1000.0f)
        return;
    m_AnimationTime = t;
    SetSubstanceVector("$time", Vector4f(t, 0, 0, 0));
    RebuildTextures();
}

// With unload, a single texture in another state than baked or generated cancels the reload of its
// whole material. Without unload, the texture states aren't looked at.
void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    std::vector<Object*> found;
    Object::FindObjectsOfType(ProceduralMaterial::GetClassIDStatic(), &found);
    if (found.empty())
        return;
    // Ids are kept instead of pointers, so a material that is gone by its turn resolves to null
    // and is skipped.
    std::vector<int> ids;
    for (Object* object : found)
        ids.push_back(object->GetInstanceID());
    SubstanceSystem* system = GetSubstanceSystemPtr();
    if (system != nullptr)
        system->WaitFinished();
    for (int id : ids)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(Object::IDToPointer(id));
        if (material == nullptr)
            continue;
        bool rebuild = reload;
        if (unload)
            for (PPtr<ProceduralTexture>& reference : material->m_Textures)
            {
                ProceduralTexture* texture = reference;
                if (texture == nullptr)
                    continue;
                const int state = texture->GetUploadState();
                if (state == ProceduralTexture::kUploadBaked || state == ProceduralTexture::kUploadGenerated)
                {
                    texture->Invalidate();
                    texture->UnloadFromGfxDevice(false);
                }
                else
                    rebuild = false;
            }
        if (!rebuild)
            continue;
        // Kept bakes are uploaded as they are; the others go through the queue.
        if (material->m_LoadingBehavior == kProceduralBakeAndKeep)
        {
            for (PPtr<ProceduralTexture>& reference : material->m_Textures)
                if (ProceduralTexture* texture = reference)
                    texture->UploadToGfxDevice();
        }
        else
            material->RebuildTextures();
    }
    if (system != nullptr)
        system->WaitFinished();
}

// The system is told before Clean runs, so that it can let go of the material while the linked
// data still exists.
void ProceduralMaterial::MainThreadCleanup()
{
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
    {
        // The generation thread may be creating objects; it must not wait on us for the lock.
        UnlockObjectCreation();
        system->NotifySubstanceDestruction(this);
        LockObjectCreation();
    }
    // Textures freed later would otherwise reach this material through their owner pointer.
    for (const PPtr<ProceduralTexture>& reference : m_Textures)
        if (Object* texture = Object::IDToPointer(reference.GetInstanceID()))
            if (texture->GetClassID() == ProceduralTexture::GetClassIDStatic())
                static_cast<ProceduralTexture*>(texture)->ForgetOwner(this);
    Clean();
    Super::MainThreadCleanup();
}

// The material loses its kit handle here, and with it the values pushed so far, so each input has
// to be pushed again to the next one.
void ProceduralMaterial::Clean()
{
    ReleaseLinkedData();
    AutoLock lock(m_InputMutex);
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kInputFlagRepush;
}
