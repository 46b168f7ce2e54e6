/*
 * Holds the one table of service slots the device layer calls through, and resolves shader values
 * and texture stages with it. SetGfxDeviceServiceHooks replaces the whole table, so it has to run
 * before a named value or a texture stage is resolved. Values without a name are answered from
 * their own stored numbers; named ones go through the table on every read, with nothing cached
 * here.
 */
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstring>
#include <xmmintrin.h>

namespace
{
GfxDeviceServiceHooks s_Hooks; // zero until the subsystems above fill their slots at start
} // namespace

void SetGfxDeviceServiceHooks(const GfxDeviceServiceHooks* hooks)
{
    if (hooks != nullptr)
        s_Hooks = *hooks;
    else
        memset(&s_Hooks, 0, sizeof(s_Hooks));
}

const GfxDeviceServiceHooks& GetGfxDeviceServiceHooks()
{
    return s_Hooks;
}

namespace Glintwork
{
float FloatVal::Get(const PropertySheet* sheet, const ShaderPassContext& context) const
{
    if (name.index == -1)
        return val;
    PropertyLocation location;
    return *s_Hooks.getFloat(sheet, context, name.index, location);
}

Vector4f VectorVal::Get(const PropertySheet* sheet, const ShaderPassContext& context) const
{
    if (name.index != -1)
    {
        PropertyLocation location;
        return *s_Hooks.getVector(sheet, context, name.index, location);
    }
    // Each component resolves by itself, so one vector can mix stored numbers with named
    // properties.
    return Vector4f(val[0].Get(sheet, context), val[1].Get(sheet, context), val[2].Get(sheet, context),
                    val[3].Get(sheet, context));
}
} // namespace Glintwork

void PrepareTextureStage(const Glintwork::TextureBinding& binding, const Glintwork::PropertySheet* sheet,
                         const Glintwork::ShaderPassContext& context, TexEnvData& data, Vector4f& scaleOffset)
{
    // Both outputs get their defaults first, so the early return below still leaves them set.
    data = TexEnvData();
    scaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    // GetTexEnvForBinding: any dimension.
    Glintwork::PropertyLocation location;
    Glintwork::TexEnv* texEnv =
        s_Hooks.getTexEnv(sheet, context, binding.texName.index, kTexDimAny, location);
    if (texEnv == nullptr)
        return;
    if (s_Hooks.prepareTexEnvData != nullptr)
        s_Hooks.prepareTexEnvData(*texEnv, &data);
    if (s_Hooks.getTexEnvScaleOffset != nullptr)
    {
        // Starting at 1 keeps the scale unchanged if the slot leaves them alone; a scale of 2 with
        // a factor of 0.5 ends as 1.
        float texelScaleX = 1.0f, texelScaleY = 1.0f;
        s_Hooks.getTexEnvScaleOffset(*texEnv, scaleOffset, texelScaleX, texelScaleY);
        scaleOffset.x *= texelScaleX;
        scaleOffset.y *= texelScaleY;
    }
}

