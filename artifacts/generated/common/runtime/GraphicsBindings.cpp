// The graphics module: its calls in registration order, and the immediate-mode GL calls, which draw
// primitives of vertices and texture coordinates with the pass a script made current, over an
// orthographic projection.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/GraphicsBindingHooks.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
const GraphicsBindingHooks& GraphicsHooks()
{
    return g_GraphicsBindingHooks;
}

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    if (GraphicsHooks().immediateVertex != nullptr)
        GraphicsHooks().immediateVertex(x, y, z);
}

void GL_CUSTOM_TexCoord2(float x, float y)
{
    if (GraphicsHooks().immediateTexCoordAll != nullptr)
        GraphicsHooks().immediateTexCoordAll(x, y, 0.0f);
}

// The script's OpenGL mode numbers: lines, triangles, triangle strip and quads.
void GL_CUSTOM_Begin(int mode)
{
    int primitive;
    switch (mode)
    {
    case 1:
        primitive = 3;
        break;
    case 4:
        primitive = 0;
        break;
    case 5:
        primitive = 1;
        break;
    case 7:
        primitive = 2;
        break;
    default:
        Scripting::RaiseMonoException("Invalid mode for GL.Begin");
    }
    if (GraphicsHooks().immediateBegin != nullptr)
        GraphicsHooks().immediateBegin(primitive);
}

void GL_CUSTOM_End()
{
    if (GraphicsHooks().immediateEnd != nullptr)
        GraphicsHooks().immediateEnd();
}

void GL_CUSTOM_LoadOrtho()
{
    if (GraphicsHooks().loadOrtho != nullptr)
        GraphicsHooks().loadOrtho();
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
    RegisterInternalCall("OrvexEngine.GL::Vertex3", (const void*)&GL_CUSTOM_Vertex3);
    RegisterInternalCall("OrvexEngine.GL::TexCoord2", (const void*)&GL_CUSTOM_TexCoord2);
    RegisterInternalCall("OrvexEngine.GL::Begin", (const void*)&GL_CUSTOM_Begin);
    RegisterInternalCall("OrvexEngine.GL::End", (const void*)&GL_CUSTOM_End);
    RegisterInternalCall("OrvexEngine.GL::LoadOrtho", (const void*)&GL_CUSTOM_LoadOrtho);
    RegisterMeshRendererCalls();
    RegisterStaticBatchingCalls();
}
