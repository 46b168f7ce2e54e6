#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
namespace Glintwork
{
class PropertySheet;
class ShaderPassContext;
class SubProgram;
} // namespace Glintwork

namespace GraphicsHelper
{
// Binds the six stages' sub-programs (null: none for that stage). A threadable device gets the
// programs, their parameters and value buffers prepared from the sheet and context; any other
// device resolves the sub-programs itself.
void SetShaders(GfxDevice& device, Glintwork::SubProgram* const* subPrograms,
                const Glintwork::PropertySheet* sheet, const Glintwork::ShaderPassContext& context);
} // namespace GraphicsHelper
