// A procedural material's inputs as scripts read and set them, where queued values land, and the
// memory-budget and processor-usage settings.

#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The input's "type" of enumerations and of textures (not the kit's internal type).
const int kInputTypeEnum = 7;
const int kInputTypeTexture = 8;

// Brings a value into the input's permitted range, in place. Callback_SetSubstanceInput runs it
// before comparing with the stored value.
void ClampSubstanceInputValues(const SubstanceInput& input, SubstanceValue& value)
{
    if (input.type == kInputTypeEnum && !input.enumValues.empty())
    {
        // With the items 2, 5 and 9, a value of 5.7 matches 5 and is left as it is, while 4
        // matches nothing and becomes 2, the first item. An enumeration without items is treated
        // as a plain number below.
        const int chosen = (int)value.scalar[0];
        for (const SubstanceEnumItem& item : input.enumValues)
            if (item.value == chosen)
                return;
        value.scalar[0] = (float)input.enumValues.front().value;
        return;
    }
    const int count = GetSubstanceComponentCount(input.internalType);
    const bool integer = IsSubstanceIntegerType(input.internalType);
    const bool clamp = (input.flags & kInputFlagClamp) != 0;
    for (int i = 0; i < count; ++i)
    {
        float& v = value.scalar[i];
        if (integer)
        {
            // Adding a half before truncation rounds positive values to the nearest whole number:
            // 2.6 becomes trunc(3.1) = 3.
            const float whole = std::trunc(v + 0.5f);
            if (clamp)
            {
                // The limits are truncated too, so the result stays whole. With a maximum of 4.9,
                // an input of 4.8 rounds to 5 and is then held at 4.
                const float lo = std::trunc(input.minimum), hi = std::trunc(input.maximum);
                v = whole < lo ? lo : std::min(whole, hi);
            }
            else
                v = whole;
        }
        else if (clamp)
            v = input.minimum > v ? input.minimum : std::min(input.maximum, v);
    }
}
} // namespace

bool ProceduralMaterial::HasSubstanceProperty(const std::string& name) const
{
    AutoLock lock(m_InputMutex);
    return FindSubstanceInput(name) != nullptr;
}

bool ProceduralMaterial::GetSubstanceBoolean(const std::string& name) const
{
    // The pointer found leads into m_Inputs, so the lock is held for as long as it is used.
    AutoLock lock(m_InputMutex);
    const SubstanceInput* input = FindSubstanceInput(name);
    // An unknown name also reads as false; HasSubstanceProperty tells the two cases apart.
    return input != nullptr && input->value.scalar[0] > 0.5f;
}

void ProceduralMaterial::SetSubstanceBoolean(const std::string& name, bool value)
{
    // The scalar setters share the vector path and fill the rest with zeros. Components beyond the
    // input's type are ignored when the value lands, but a wider input does have its other
    // components set to zero.
    SetSubstanceVector(name, Vector4f(value ? 1.0f : 0.0f, 0, 0, 0));
}

float ProceduralMaterial::GetSubstanceFloat(const std::string& name) const
{
    AutoLock lock(m_InputMutex);
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr ? input->value.scalar[0] : 0.0f;
}

void ProceduralMaterial::SetSubstanceFloat(const std::string& name, float value)
{
    SetSubstanceVector(name, Vector4f(value, 0, 0, 0));
}

Vector4f ProceduralMaterial::GetSubstanceVector(const std::string& name) const
{
    AutoLock lock(m_InputMutex);
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return Vector4f(0, 0, 0, 0);
    const float* s = input->value.scalar;
    return Vector4f(s[0], s[1], s[2], s[3]);
}

// Queues the value with the system instead of storing it, so a getter can still return the old
// value right after a set. Without a system the value is applied at once. Unknown names are
// dropped before they reach the queue.
void ProceduralMaterial::SetSubstanceVector(const std::string& name, const Vector4f& value)
{
    AutoLock lock(m_InputMutex);
    if (FindSubstanceInput(name) == nullptr)
        return;
    SubstanceValue queued;
    queued.scalar[0] = value.x;
    queued.scalar[1] = value.y;
    queued.scalar[2] = value.z;
    queued.scalar[3] = value.w;
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->QueueInput(this, name, queued);
    else
        Callback_SetSubstanceInput(name, queued);
}

ColorRGBAf ProceduralMaterial::GetSubstanceColor(const std::string& name) const
{
    const Vector4f v = GetSubstanceVector(name);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

void ProceduralMaterial::SetSubstanceColor(const std::string& name, const ColorRGBAf& color)
{
    SetSubstanceVector(name, Vector4f(color.r, color.g, color.b, color.a));
}

// Returns the position in enumValues, not the stored value: with the items 2, 5 and 9, a stored 5
// gives 1. The result is -1 for an unknown name or a value that matches no item.
int ProceduralMaterial::GetSubstanceEnum(const std::string& name) const
{
    AutoLock lock(m_InputMutex);
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return -1;
    const int chosen = (int)input->value.scalar[0];
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == chosen)
            return (int)i;
    return -1;
}

void ProceduralMaterial::SetSubstanceEnum(const std::string& name, int index)
{
    // The reverse of GetSubstanceEnum: index 2 of the items 2, 5 and 9 queues 9. The inner scope
    // releases the lock before SetSubstanceVector takes it for itself.
    float value;
    {
        AutoLock lock(m_InputMutex);
        const SubstanceInput* input = FindSubstanceInput(name);
        if (input == nullptr || index < 0 || index >= (int)input->enumValues.size())
            return;
        value = (float)input->enumValues[index].value;
    }
    SetSubstanceVector(name, Vector4f(value, 0, 0, 0));
}

Texture2D* ProceduralMaterial::GetSubstanceTexture(const std::string& name) const
{
    AutoLock lock(m_InputMutex);
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr || input->internalType != kSubstanceInputImage)
        return nullptr;
    return input->value.texture;
}

void ProceduralMaterial::SetSubstanceTexture(const std::string& name, Texture2D* texture)
{
    AutoLock lock(m_InputMutex);
    // Counts the texture inputs before the match to find the m_TextureInputs entry. ApplyInputs
    // and ApplyTextureInput count by internalType instead, so type and internalType must agree on
    // which inputs are images.
    size_t k = 0;
    const SubstanceInput* found = nullptr;
    for (const SubstanceInput& input : m_Inputs)
    {
        if (input.name == name)
        {
            found = &input;
            break;
        }
        k += input.type == kInputTypeTexture ? 1 : 0;
    }
    if (found == nullptr || found->type != kInputTypeTexture || k >= m_TextureInputs.size())
        return;
    // The entry that ApplyTextureInput reads changes immediately, while the input's own value and
    // its changed flag follow when the queued value lands.
    m_TextureInputs[k].texture = texture;
    SubstanceValue queued;
    queued.texture = PPtr<Texture2D>(texture);
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->QueueInput(this, name, queued);
    else
        Callback_SetSubstanceInput(name, queued);
}

bool ProceduralMaterial::IsSubstancePropertyCached(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr && (input->flags & kInputFlagCached) != 0;
}

// Sets or clears the flag that makes the hint pass of ApplyInputs hint this input on every pass,
// changed or not.
void ProceduralMaterial::CacheSubstanceProperty(const std::string& name, bool cached)
{
    if (SubstanceInput* input = FindSubstanceInput(name))
    {
        if (cached)
            input->flags |= kInputFlagCached;
        else
            input->flags &= ~(unsigned int)kInputFlagCached;
    }
}

void ProceduralMaterial::ClearCache()
{
    // The flags go before the system is asked to clear, so later passes no longer hint these
    // inputs as cached.
    for (SubstanceInput& input : m_Inputs)
        input.flags &= ~(unsigned int)kInputFlagCached;
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->QueryClearCache(this);
}

std::vector<std::string> ProceduralMaterial::GetSubstanceProperties() const
{
    std::vector<std::string> names;
    for (const SubstanceInput& input : m_Inputs)
        names.push_back(input.name);
    return names;
}

// Stores a value and marks what has to be generated again. The caller's value is clamped in place.
void ProceduralMaterial::Callback_SetSubstanceInput(const std::string& name, SubstanceValue& value)
{
    AutoLock lock(m_InputMutex);
    SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return;
    // Clamping first avoids needless work: with a maximum of 10 already stored, setting 25 clamps
    // to 10, compares equal and leaves the input unmarked.
    ClampSubstanceInputValues(*input, value);
    const bool cachedBehavior =
        m_LoadingBehavior == kProceduralCacheInputs || m_LoadingBehavior == kProceduralDoNothingAndCache;
    if (input->type == kInputTypeTexture)
    {
        input->value.texture = value.texture;
        // A texture is marked as changed even when it is the same one, unlike the numeric values
        // below.
        input->flags |= kInputFlagChanged;
        if (cachedBehavior)
            EnableFlag(kProcFlagInputsChanged);
    }
    else
    {
        // Only the components of the input's type are compared and copied. The comparison is
        // bytewise, so 0.0 and -0.0 count as different.
        const size_t bytes = sizeof(float) * (size_t)GetSubstanceComponentCount(input->internalType);
        if (bytes != 0 && std::memcmp(input->value.scalar, value.scalar, bytes) != 0)
        {
            std::memcpy(input->value.scalar, value.scalar, bytes);
            input->flags |= kInputFlagChanged;
            if (cachedBehavior)
                EnableFlag(kProcFlagInputsChanged);
        }
    }
    // Applies even if the value did not change. While the flag is set ApplyInputs skips these two
    // names, so it is cleared before the material is cleaned and packed alone.
    if (IsFlagSet(kProcFlagConstSizeAndSeed) && (name == "$outputsize" || name == "$randomseed"))
    {
        // A constant size or seed is linked into the data: a new one needs a link of its own.
        EnableFlag(kProcFlagConstSizeAndSeed, false);
        Clean();
        std::vector<ProceduralMaterial*> alone(1, this);
        PackSubstances(alone);
    }
}

void ProceduralMaterial::SetProceduralMemoryBudget(ProceduralCacheSize size)
{
    // The sleep budget is the size asked for and the work budget is one step larger: Tiny works
    // with Medium, and Heavy already works without a limit. A size not listed gets Tiny as its
    // work budget.
    m_SleepBudget = size;
    switch (size)
    {
    case kProceduralCacheTiny: m_WorkBudget = kProceduralCacheMedium; break;
    case kProceduralCacheMedium: m_WorkBudget = kProceduralCacheHeavy; break;
    case kProceduralCacheHeavy:
    case kProceduralCacheNoLimit: m_WorkBudget = kProceduralCacheNoLimit; break;
    default: m_WorkBudget = kProceduralCacheTiny; break;
    }
}

void ProceduralMaterial::SetProceduralProcessorUsage(int usage)
{
    // The setting belongs to the system, not to a material, and is dropped when no system exists.
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->SetProcessorUsage((ProceduralProcessorUsage)usage);
}

int ProceduralMaterial::GetProceduralProcessorUsage()
{
    SubstanceSystem* system = GetSubstanceSystemPtr();
    return system != nullptr ? (int)system->GetProcessorUsage() : (int)kProceduralProcessorUsageOne;
}

void ProceduralMaterial::StopProcessing(bool wait)
{
    SubstanceSystem* system = GetSubstanceSystemPtr();
    if (system == nullptr)
        return;
    // The queue is emptied before waiting, so the wait does not include work that was still
    // queued. Without wait, a pass already under way may still be running on return.
    system->ClearProcessingQueue();
    if (wait)
        system->WaitFinished();
}
