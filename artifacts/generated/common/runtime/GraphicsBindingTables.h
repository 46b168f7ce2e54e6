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

// The records the graphics calls share with managed code, held against the loaded engine assembly's
// fields; each difference is logged. Runs each time the engine assembly loads.
bool CheckGraphicsRecordLayouts();
// The mesh calls' records (combine instances, the static batcher's two, bone weights).
bool CheckMeshRecordLayouts();
