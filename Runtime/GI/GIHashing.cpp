/*
 * Condenses the lighting inputs of a scene into 128-bit hashes and uses them to tell a GI client
 * what has changed. The hashes are built by chaining: each piece of data is folded into a running
 * value that seeds the next step, so the order and byte width of the folds are part of the result.
 * Transforms and directions are rounded to thousandths first, while other floats go in bit for
 * bit. The update functions at the end hash the current state, compare it with what the client
 * already knows, and call the client only on a difference.
 */
#include "Runtime/GI/GIHashing.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/GIMaterialProperties.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/GI/SortedHashArrayImpl.h"
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <algorithm>

// SpookyHash reads the two words as its seed and overwrites them with the result; this is what
// makes successive folds depend on everything folded before.
void FoldHash(Hash128& running, const void* data, size_t length)
{
    SpookyHash::Hash128(data, length, &running.hashData.u64[0], &running.hashData.u64[1]);
}

// The first hash is the starting value itself and is not folded, so swapping arguments changes the
// result. The longer overloads continue from the shorter ones, and their results stay consistent
// with them.
Hash128 CombineHashes(const Hash128& h1, const Hash128& h2, const Hash128& h3)
{
    Hash128 result = h1;
    FoldHash128(result, h2);
    FoldHash128(result, h3);
    return result;
}

Hash128 CombineHashes(const Hash128& h1, const Hash128& h2, const Hash128& h3, const Hash128& h4)
{
    Hash128 result = CombineHashes(h1, h2, h3);
    FoldHash128(result, h4);
    return result;
}

Hash128 CombineHashes(const Hash128& h1, const Hash128& h2, const Hash128& h3, const Hash128& h4,
                      const Hash128& h5)
{
    Hash128 result = CombineHashes(h1, h2, h3, h4);
    FoldHash128(result, h5);
    return result;
}

Hash128 CombineHashes(const Hash128& h1, const Hash128& h2, const Hash128& h3, const Hash128& h4,
                      const Hash128& h5, const Hash128& h6)
{
    Hash128 result = CombineHashes(h1, h2, h3, h4, h5);
    FoldHash128(result, h6);
    return result;
}

// Starts from a default hash and folds the first element too, so its answer for three hashes is
// not that of CombineHashes with the same three. A count of zero gives the default hash.
Hash128 CombineHashesOrderDependent(const Hash128* hashes, size_t count)
{
    Hash128 result;
    for (size_t i = 0; i < count; ++i)
        FoldHash128(result, hashes[i]);
    return result;
}

namespace
{
// Rounds to thousandths so that tiny float noise mostly leaves the hash alone: 1.2344 gives 1234
// and 1.2346 gives 1235. The scaled value has to fit a 32-bit integer, so components must stay
// below about 2.1 million in size.
inline SInt32 Quantise(float c)
{
    return (SInt32)(c * 1000.0f + 0.5f);
}
} // namespace

Hash128 QuantisedVectorHash(const Vector3f& v)
{
    const SInt32 q[3] = {Quantise(v.x), Quantise(v.y), Quantise(v.z)};
    Hash128 result;
    FoldHash(result, q, sizeof(q));
    return result;
}

Hash128 QuantisedMatrixHash(const Matrix4x4f& m)
{
    SInt32 q[16];
    for (int i = 0; i < 16; ++i)
        q[i] = Quantise(m.m_Data[i]);
    Hash128 result;
    FoldHash(result, q, sizeof(q));
    return result;
}

// Derives a separate hash from an existing one by a text tag. The terminating zero is not folded,
// and the text must not be null.
Hash128 CreateHashVariant(const char* text, const Hash128& hash)
{
    Hash128 result = hash;
    FoldHash(result, text, strlen(text));
    return result;
}

// The template bodies come from SortedHashArrayImpl.h; instantiating them here lets other sources
// link against these versions without including it.
template class SortedHashArray<LightData>;
template int CompareHashes(const SortedHashArray<LightData>&, const SortedHashArray<LightData>&,
                           JobArray<LightData, LightData>&);

// Removals go first: they work by hash, so running them after the additions could delete an entry
// that was just added under the same hash.
void ApplyJobArray(const JobArray<LightData, LightData>& jobs, SortedHashArray<LightData>& set)
{
    for (const LightData& removal : jobs.removals)
        set.remove(removal.hash);
    for (const LightData& addition : jobs.additions)
        set.push_back(addition);
}

namespace
{
bool IsExtractable(const Light& light)
{
    if (light.IsPersistent() || !light.GetEnabled())
        return false;
    Orvex::GameObject* gameObject = light.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
} // namespace

// Appends to the array without clearing it and returns only the number added by this call.
int ExtractLights(dynamic_array<Light*>& lights, int filter)
{
    int count = 0;
    LightManager& manager = GetLightManager();
    for (Light* light = manager.GetFirstLight(); light != nullptr; light = manager.GetNextLight(light))
    {
        if (!IsExtractable(*light))
            continue;
        const int mode = light->GetLightmappingForBake();
        // A light passes when all bits of its mode are in the filter. With filter 5, mode 4
        // passes, but mode 6 does not, since 6 & 5 is 4.
        if ((mode & filter) != mode)
            continue;
        lights.push_back(light);
        ++count;
    }
    return count;
}

int ExtractLights(dynamic_array<Light*>& lights)
{
    int count = 0;
    LightManager& manager = GetLightManager();
    for (Light* light = manager.GetFirstLight(); light != nullptr; light = manager.GetNextLight(light))
    {
        if (!IsExtractable(*light))
            continue;
        lights.push_back(light);
        ++count;
    }
    return count;
}

// The instance ID is left out, so two lights with equal settings and placement hash alike. Any new
// light property that affects GI has to be folded here, or changing it will go unnoticed by
// UpdateLights.
Hash128 ComputeHashForLight(const Light& light)
{
    Hash128 hash;
    const SInt32 type = light.GetType();
    FoldValue(hash, type);
    Matrix4x4f matrix = light.GetWorldToLocalMatrix();
    if (type == kLightDirectional)
    {
        // A directional light shines the same from anywhere.
        matrix.m_Data[12] = 0.0f;
        // Elements 12 to 14 hold the translation; with them fixed, only the rotation and scale
        // part still counts.
        matrix.m_Data[13] = 0.0f;
        matrix.m_Data[14] = 0.0f;
        matrix.m_Data[15] = 1.0f;
    }
    FoldHash128(hash, QuantisedMatrixHash(matrix));
    FoldValue(hash, light.GetRange());
    FoldValue(hash, light.GetSpotAngle());
    FoldValue(hash, light.GetColor());
    FoldValue(hash, light.GetIntensity());
    FoldValue(hash, light.GetBounceIntensity());
    // Copied to a fixed 32-bit type, as the light type is above, so that exactly four bytes are
    // folded.
    const SInt32 shadows = light.GetShadows();
    FoldValue(hash, shadows);
    const SInt32 zero32 = 0;
    const UInt64 zero64 = 0;
    // These constant zeros still alter the running value; dropping them would change the hash of
    // each light.
    FoldValue(hash, zero32);
    FoldValue(hash, zero32);
    FoldValue(hash, zero64);
    // Raising the version changes these hashes even when the scene stays the same.
    FoldValue(hash, kGIHashVersion);
    return hash;
}

namespace
{
void FoldColorSpaceAndVersion(Hash128& hash)
{
    const SInt32 linear = GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
    FoldValue(hash, linear);
    FoldValue(hash, kGIHashVersion);
}
} // namespace

// The sun's direction is included so that rotating the sun changes the hash although the
// material's properties stay the same. Without a sun the direction is (0, 0, -1). The material can
// be null, as ComputeAmbientProbeHash passes on whatever it finds.
Hash128 ComputeSkyboxHash(Orvex::Material* material)
{
    Vector3f direction(0.0f, 0.0f, -1.0f);
    if (RenderSettings* settings = GetRenderSettingsPtr())
    {
        if (Light* sun = settings->GetSun())
        {
            if (Transform* transform = sun->GetGameObject().QueryComponent<Transform>())
                direction = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
        }
    }
    Hash128 hash = gi::ComputeAllPropsHash(material);
    FoldHash128(hash, QuantisedVectorHash(direction));
    return hash;
}

Hash128 ComputeEnvironmentLightingHash()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return Hash128();
    const float amount = settings->GetAmbientSkyboxAmount();
    // All settings without a positive amount share the default hash, whatever their sky; the
    // negated test sends NaN here too.
    if (!(amount > 0.0f))
        return Hash128();
    Hash128 hash;
    Orvex::Material* skybox = settings->GetAmbientMode() == 0 ? settings->GetSkyboxMaterial() : nullptr;
    if (skybox != nullptr)
    {
        hash = ComputeSkyboxHash(skybox);
        FoldValue(hash, amount);
    }
    else
    {
        const ColorRGBAf& c = settings->GetAmbientSkyColor();
        // Only the product counts: a colour of 0.5 in all four channels at amount 2 hashes like
        // 1.0 at amount 1.
        const float scaled[4] = {c.r * amount, c.g * amount, c.b * amount, c.a * amount};
        FoldHash(hash, scaled, sizeof(scaled));
    }
    FoldColorSpaceAndVersion(hash);
    return hash;
}

Hash128 ComputeSkyboxProbeHash()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    Orvex::Material* skybox = settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
    if (skybox == nullptr)
        return Hash128();
    Hash128 resolution;
    // The settings cannot be null here, because a skybox was found through them.
    const SInt32 size = settings->GetDefaultReflectionResolution();
    FoldValue(resolution, size);
    Hash128 hash = ComputeSkyboxHash(skybox);
    FoldHash128(hash, resolution);
    return hash;
}

Hash128 ComputeAmbientProbeHash()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    Hash128 hash = ComputeSkyboxHash(settings != nullptr ? settings->GetSkyboxMaterial() : nullptr);
    FoldColorSpaceAndVersion(hash);
    return hash;
}

ColorRGBAf GetEnvironmentColorFromGui()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const float amount = settings->GetAmbientSkyboxAmount();
    const ColorRGBAf& c = settings->GetAmbientSkyColor();
    return ColorRGBAf(c.r * amount, c.g * amount, c.b * amount, c.a * amount);
}

// Folds field by field with explicit sizes, so padding bytes, whose contents are unspecified,
// never enter the hash. A new field needs its own fold.
Hash128 CompositorSettings::ComputeHash() const
{
    Hash128 hash;
    FoldHash(hash, &values[0], 4);
    FoldHash(hash, &values[1], 4);
    FoldHash(hash, &values[2], 4);
    FoldHash(hash, &enabled, 1);
    FoldHash(hash, pair, 8);
    FoldHash(hash, &index, 4);
    FoldHash(hash, &mode, 4);
    FoldHash(hash, &flag, 1);
    return hash;
}

Hash128 LightProbeCompositorSettings::ComputeHash() const
{
    Hash128 hash;
    FoldHash(hash, &values[0], 4);
    FoldHash(hash, &values[1], 4);
    return hash;
}

namespace gi
{
// Unlike ExtractLights, this replaces the previous contents of the array.
void ExtractLightProbeGroupsRuntime(dynamic_array<LightProbeGroup*>& groups)
{
    groups.clear();
    LightProbeGroupList& list = GetLightProbeGroups();
    for (ListNode<LightProbeGroup>* node = list.begin_node(); node != list.end_node(); node = node->GetNext())
    {
        LightProbeGroup* group = node->GetData();
        const Orvex::GameObject* gameObject = group->GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActive())
            groups.push_back(group);
    }
}

// Nothing here updates the known lights; until the client takes the jobs over, the next call finds
// the same differences again.
void UpdateLights(GISceneManagerClient& client)
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    ExtractLights(lights, client.GetLightsTypeFilter());
    SortedHashArray<LightData> current(kMemTempAlloc);
    for (Light* light : lights)
    {
        LightData data;
        data.hash = ComputeHashForLight(*light);
        data.instanceID = light->GetInstanceID();
        current.push_back(data);
    }
    JobArray<LightData, LightData> jobs(kMemTempAlloc);
    // The second argument is the number of all current lights, not the number of jobs.
    if (CompareHashes(client.GetKnownLights(), current, jobs) > 0)
        client.UpdateLights(jobs, (int)current.size());
}

void UpdateEnvironmentLighting(GISceneManagerClient& client)
{
    const Hash128 hash = client.ComputeHashForEnvironmentLighting();
    if (hash != client.GetKnownEnvironmentHash())
        client.UpdateEnvironmentLighting(hash);
}
} // namespace gi
