#pragma once

// One step function per module step of the frame. A module stores a forwarding function into its
// slots when it initialises (overwriting, never chaining); the frame loop calls each slot that is
// set at its fixed place in the frame and skips null slots. Main thread only.
struct PlayerLookCallbacks
{
    typedef void (*Callback)();

    // Clears every slot. Constant, so the global is zero before any static constructor runs.
    constexpr PlayerLookCallbacks()
        : AnimatorFixedUpdateRetargetIKWrite(nullptr)
        , AnimatorUpdateRetargetIKWrite(nullptr)
        , AnimatorUpdateFKMove(nullptr)
        , AnimatorFixedUpdateFKMove(nullptr)
        , PhysicsFixedUpdate(nullptr)
        , PhysicsUpdate(nullptr)
        , PhysicsRefreshWhenPaused(nullptr)
        , PhysicsSkinnedClothUpdate(nullptr)
        , PhysicsResetInterpolatedTransformPosition(nullptr)
        , Physics2DUpdate(nullptr)
        , Physics2DFixedUpdate(nullptr)
        , NavMeshUpdate(nullptr)
        , NavMeshUpdatePostScript(nullptr)
        , LegacyFixedAnimationUpdate(nullptr)
        , LegacyAnimationUpdate(nullptr)
        , CanvasManagerEmitWorldGeometry(nullptr)
        , CanvasmanagerEmitScreenSpaceCameraGeometry(nullptr)
        , CanvasManagerRenderOverlays(nullptr)
        , UpdateCanvasRectTransform(nullptr)
        , AlignCanvasRectTransformWithCamera(nullptr)
        , WillRenderCanvases(nullptr)
        , FrameStartHookA(nullptr)
        , FrameStartHookB(nullptr)
        , TextRenderingGarbageCollect(nullptr)
        , ParticleSystemBeginUpdateAll(nullptr)
        , ParticleSystemEndUpdateAll(nullptr)
        , ParticlesLegacyUpdateAllParticleSystems(nullptr)
        , WindUpdate(nullptr)
        , GISceneManagerUpdate(nullptr)
        , NScreenUpdate(nullptr)
    {
    }

    Callback AnimatorFixedUpdateRetargetIKWrite;        // 0, animator manager
    Callback AnimatorUpdateRetargetIKWrite;             // 1
    Callback AnimatorUpdateFKMove;                      // 2
    Callback AnimatorFixedUpdateFKMove;                 // 3
    Callback PhysicsFixedUpdate;                        // 4, physics manager
    Callback PhysicsUpdate;                             // 5
    Callback PhysicsRefreshWhenPaused;                  // 6
    Callback PhysicsSkinnedClothUpdate;                 // 7
    Callback PhysicsResetInterpolatedTransformPosition; // 8
    Callback Physics2DUpdate;                           // 9, 2D physics
    Callback Physics2DFixedUpdate;                      // 10
    Callback NavMeshUpdate;                             // 11, navigation manager
    Callback NavMeshUpdatePostScript;                   // 12
    Callback LegacyFixedAnimationUpdate;                // 13, legacy animation; the frame loop never calls it
    Callback LegacyAnimationUpdate;                     // 14
    Callback CanvasManagerEmitWorldGeometry;            // 15, canvas manager
    Callback CanvasmanagerEmitScreenSpaceCameraGeometry; // 16
    Callback CanvasManagerRenderOverlays;                // 17
    Callback UpdateCanvasRectTransform;                  // 18
    Callback AlignCanvasRectTransformWithCamera;         // 19
    Callback WillRenderCanvases;                         // 20
    Callback FrameStartHookA;                            // 21, right after FrameStartHookB
    Callback FrameStartHookB;                            // 22, first in each frame, right after time advances
    Callback TextRenderingGarbageCollect;                // 23, text rendering
    Callback ParticleSystemBeginUpdateAll;               // 24, particle system
    Callback ParticleSystemEndUpdateAll;                 // 25
    Callback ParticlesLegacyUpdateAllParticleSystems;    // 26, legacy particles
    Callback WindUpdate;                                 // 27, wind-zone manager
    Callback GISceneManagerUpdate;                       // 28, global-illumination scene manager
    Callback NScreenUpdate;                              // 29, second-screen module
};

extern PlayerLookCallbacks gPlayerLoopCallbacks;
