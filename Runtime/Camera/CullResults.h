#pragma once

// The least of a camera's cull results: one per camera and render, made fresh by the render
// manager, filled by Camera::Cull and read by Camera::Render. Scene culling fills it later.

struct CullResults
{
};
