#pragma once

class Renderer;
struct ColorRGBAf;

// Requests from renderers and scripts to the realtime global illumination. A secondary base of
// the run-time manager, so it has no destructor of its own. Null while the manager is absent.
class IEnlighten
{
  public:
    virtual bool FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& colour) = 0;
    virtual bool ScheduleMaterialUpdate(int rendererInstanceID) = 0;

  protected:
    ~IEnlighten() {}
};

IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* enlighten);
