#pragma once

// The graphics module registers its calls in one order across several files; each registers one
// stretch of it.
void RegisterRendererCalls();
void RegisterMeshCalls();
void RegisterMaterialPropertyBlockCalls();
void RegisterGraphicsCalls();
void RegisterGLCalls();
void RegisterSettingsCalls();
void RegisterMeshRendererCalls();
void RegisterStaticBatchingCalls();
