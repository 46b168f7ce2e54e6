#include "Runtime/Camera/ShadowCulling.h"

void SetupShadowCullData(Camera&, const Vector3f&, const ShaderReplaceData&, const SceneCullingParameters*,
                         ShadowCullData& data)
{
    // Shadows are not culled yet: the data stays as the caller zeroed it.
    (void)data;
}
