#pragma once

// The UI module's binding units: registration functions of the canvas group, canvas renderer and
// canvas internal calls, called by the module's internal-call registration in this order.
void ExportCanvasGroupBindings();
void ExportCanvasRendererBindings();
void ExportUICanvasBindings();
void ExportRectTransformUtilBindings();
// The sprite, sprite renderer and sprite data utility calls, which the core registrar
// ExportSpritesBindings runs through its slot.
void RegisterSpritesBindings();

// Hands the three registrars to the UI module, the sprite calls to their core registrar, and
// installs the module. Called by the player
// before the managed runtime starts.
void InstallUIModuleBindings();
