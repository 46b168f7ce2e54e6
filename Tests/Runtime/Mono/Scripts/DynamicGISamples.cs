using OrvexEngine;
using OrvexEngineInternal;

namespace OrvexTests
{
    // The realtime GI and GI debug visualisation calls as scripts make them.
    public static class DynamicGISamples
    {
        public static string Calls()
        {
            DynamicGI.synchronousMode = true;
            string raised = "no";
            try
            {
                DynamicGI.UpdateMaterials((Renderer)null);
            }
            catch (System.NullReferenceException)
            {
                raised = "yes";
            }
            DynamicGI.UpdateEnvironment();
            GIDebugVisualisation.PauseCycleMode();
            GIDebugVisualisation.PlayCycleMode();
            GIDebugVisualisation.texType = GITextureType.Albedo;
            GIDebugVisualisation.CycleSkipInstances(1);
            GIDebugVisualisation.CycleSkipSystems(-1);
            GIDebugVisualisation.ResetRuntimeInputTextures();
            string result = "sync " + DynamicGI.synchronousMode + " raised " + raised + " cycle " +
                            GIDebugVisualisation.cycleMode + " paused " + GIDebugVisualisation.pauseCycleMode +
                            " tex " + (int)GIDebugVisualisation.texType + " scale " + DynamicGI.indirectScale;
            GIDebugVisualisation.StopCycleMode();
            DynamicGI.synchronousMode = false;
            return result;
        }

        // A renderer's material and emission requests, then the environment's.
        public static string Materials(Renderer renderer)
        {
            DynamicGI.UpdateMaterials(renderer);
            DynamicGI.SetEmissive(renderer, new Color(1, 0, 0, 1));
            DynamicGI.UpdateEnvironment();
            return "sent";
        }
    }
}
