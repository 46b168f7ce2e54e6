#pragma once

// The loading mode of a scene load, as the load-completion callbacks receive it. The loading
// operation itself belongs to the loader; only the mode's type is needed here.
class LoadLevelOperation
{
  public:
    // 0 single scene, 1 additive scene, 2 main data at start-up, 3 and 4 loads without a
    // completion step (3 with an unused-asset unload), 5 additive as seen by the scene callbacks.
    enum LoadingMode : int
    {
    };
};
