using System;
using System.Reflection;
using OrvexEngine;

namespace OrvexTests
{
    public static class CameraSamples
    {
        static string Outcome(Action call) { return BindingSamples.Outcome(call); }

        // The array checks come before the camera is looked at, so a destroyed camera still gets them.
        public static string LayerDistances(Camera live, Camera gone)
        {
            float[] got = live.layerCullDistances;
            float[] set = new float[32];
            set[5] = 12.5f;
            live.layerCullDistances = set;
            return got.Length + " " + live.layerCullDistances[5] + "\n" +
                   Outcome(delegate { gone.layerCullDistances = new float[31]; }) + "\n" +
                   Outcome(delegate { gone.layerCullDistances = null; }) + "\n" +
                   Outcome(delegate { gone.layerCullDistances = new float[32]; });
        }

        // count, then "n" for each null element after the cameras, then the refusals.
        public static string AllCameras()
        {
            Camera[] forty = new Camera[40];
            for (int i = 0; i < forty.Length; ++i)
                forty[i] = Camera.main;
            int count = Camera.GetAllCameras(forty);
            int nulls = 0, cameras = 0;
            for (int i = 0; i < forty.Length; ++i)
            {
                if (forty[i] == null) ++nulls;
                else if (i < count) ++cameras;
            }
            return count + " " + cameras + " " + nulls + " " + Camera.allCamerasCount + " " + Camera.allCameras.Length + "\n" +
                   Outcome(delegate { Camera.GetAllCameras(new Camera[count - 1]); }) + "\n" +
                   Outcome(delegate { Camera.GetAllCameras(null); });
        }

        // Picking without physics, or at no distance, is null; the oblique matrix of a plane the far
        // corner lies in is the projection itself.
        public static string Picking(Camera camera)
        {
            Ray ray = new Ray(new Vector3(0, 0, 0), new Vector3(0, 0, 1));
            Matrix4x4 projection = camera.projectionMatrix;
            Matrix4x4 oblique = camera.CalculateObliqueMatrix(new Vector4());
            bool same = oblique.Equals(projection);
            MethodInfo pick = typeof(Camera).GetMethod("RaycastTry", BindingFlags.NonPublic | BindingFlags.Instance);
            return (pick.Invoke(camera, new object[] { ray, 0.0f, -1 }) == null) + " " +
                   (pick.Invoke(camera, new object[] { ray, 100.0f, -1 }) == null) + " " + same;
        }

        public static string Properties(Camera camera)
        {
            camera.fieldOfView = 30.0f;
            camera.depth = 3.0f;
            camera.cullingMask = 5;
            camera.backgroundColor = new Color(0.25f, 0.5f, 0.75f, 1.0f);
            camera.SetTargetBuffers(new RenderBuffer[9], new RenderBuffer());
            Camera.SetupCurrent(null);
            Ray near = camera.ScreenPointToRay(new Vector3(3, 4, 0));
            Ray far = camera.ScreenPointToRay(new Vector3(3, 4, 100));
            return camera.fieldOfView + " " + camera.depth + " " + camera.cullingMask + " " + camera.backgroundColor.b + " " +
                   near.direction.Equals(far.direction) + " " + (Camera.current == null) + " " + camera.commandBufferCount;
        }

        // Buffers attached to events: one reference per attachment, a wrapper of its own per entry
        // handed back, and events outside the table refused.
        public static string CommandBuffers(Camera camera)
        {
            OrvexEngine.Rendering.CommandBuffer buffer = new OrvexEngine.Rendering.CommandBuffer();
            buffer.name = "Glow";
            camera.AddCommandBuffer(3, buffer);
            camera.AddCommandBuffer(20, buffer);
            camera.AddCommandBuffer(20, buffer);
            OrvexEngine.Rendering.CommandBuffer[] got = camera.GetCommandBuffers(20);
            string text = camera.commandBufferCount + " " + got.Length + " " + got[1].name;
            foreach (OrvexEngine.Rendering.CommandBuffer wrapper in got)
                wrapper.Release();
            buffer.Release();
            text += " " + camera.GetCommandBuffers(3)[0].name;
            camera.RemoveCommandBuffer(20, camera.GetCommandBuffers(3)[0]);
            text += " " + camera.commandBufferCount;
            camera.RemoveAllCommandBuffers();
            text += " " + camera.commandBufferCount + "\n" + Outcome(delegate { camera.AddCommandBuffer(21, null); }) +
                    "\n" + Outcome(delegate { camera.GetCommandBuffers(-1); });
            return text;
        }
    }
}
