// The graphics module: its calls in registration order, and the immediate-mode GL calls, which draw
// primitives of vertices and texture coordinates with the pass a script made current, over an
// orthographic projection.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}

void GL_CUSTOM_TexCoord2(float x, float y)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}

// The script's OpenGL mode numbers: lines, triangles, triangle strip and quads.
void GL_CUSTOM_Begin(int mode)
{
    GfxPrimitiveType primitive;
    switch (mode)
    {
    case 1:
        primitive = kPrimitiveLines;
        break;
    case 4:
        primitive = kPrimitiveTriangles;
        break;
    case 5:
        primitive = kPrimitiveTriangleStrip;
        break;
    case 7:
        primitive = kPrimitiveQuads;
        break;
    default:
        Scripting::RaiseMonoException("Invalid mode for GL.Begin");
    }
    GetGfxDevice().ImmediateBegin(primitive, Shader::GetScriptingCurrentChannels());
}

void GL_CUSTOM_End()
{
    GetGfxDevice().ImmediateEnd();
}

void GL_CUSTOM_LoadOrtho()
{
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, GetGfxDevice());
}

// A missing mesh raises, as the managed side expects; a missing material or camera is no error
// (no material draws nothing, no camera means every camera).
void Graphics_CUSTOM_Internal_DrawMeshMatrix(const Matrix4x4f& matrix, ReadOnlyScriptingObjectOfType<Mesh> mesh,
                                             ReadOnlyScriptingObjectOfType<Orvex::Material> material, int layer,
                                             ReadOnlyScriptingObjectOfType<Camera> camera, int submeshIndex,
                                             ScriptingObjectWithIntPtrField<MaterialPropertyBlock> properties,
                                             bool castShadows, bool receiveShadows)
{
    Mesh& drawn = mesh.GetReference();
    BaseRenderer* renderer =
        AddMeshIntermediateRenderer(matrix, &drawn, PPtr<Orvex::Material>(material.GetInstanceID()), layer,
                                    castShadows ? 1 : 0, receiveShadows, submeshIndex, camera.GetPtr());
    if (renderer != nullptr && properties.GetScriptingObject() != nullptr && properties.GetPtr() != nullptr)
        static_cast<IntermediateRenderer*>(renderer)->SetPropertyBlock(*properties.GetPtr());
}
} // namespace

void ExportGraphicsBindings()
{
    // Only part of the module is built: it still reports itself among the stand-ins.
    RunStandInBindingRegistrar("ExportGraphicsBindings");
    // The renderer calls come first, when they are built.
    RegisterMeshCalls();
    RegisterMaterialPropertyBlockCalls();
    // Then the Graphics calls, when built, and the GL calls.
    RegisterInternalCall("OrvexEngine.Graphics::Internal_DrawMeshMatrix",
                         (const void*)&Graphics_CUSTOM_Internal_DrawMeshMatrix);
    RegisterInternalCall("OrvexEngine.GL::Vertex3", (const void*)&GL_CUSTOM_Vertex3);
    RegisterInternalCall("OrvexEngine.GL::TexCoord2", (const void*)&GL_CUSTOM_TexCoord2);
    RegisterInternalCall("OrvexEngine.GL::Begin", (const void*)&GL_CUSTOM_Begin);
    RegisterInternalCall("OrvexEngine.GL::End", (const void*)&GL_CUSTOM_End);
    RegisterInternalCall("OrvexEngine.GL::LoadOrtho", (const void*)&GL_CUSTOM_LoadOrtho);
    RegisterMeshRendererCalls();
    RegisterStaticBatchingCalls();
}
