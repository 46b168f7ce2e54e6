using System.Collections.Generic;
using OrvexEngine;

namespace OrvexTests
{
    // The canvas, canvas group and canvas renderer calls as scripts make them.
    public static class UICanvasSamples
    {
        static int s_WillRender;

        // Sorting orders as 16 bits, then what a nested canvas reads of its root.
        public static string Sorting(Canvas root, Canvas nested)
        {
            root.sortingOrder = 32768;
            string text = root.sortingOrder.ToString();
            root.sortingOrder = 65535;
            text += " " + root.sortingOrder;
            root.renderMode = RenderMode.ScreenSpaceOverlay;
            root.scaleFactor = 2;
            root.referencePixelsPerUnit = 50;
            text += " " + root.isRootCanvas + " " + nested.isRootCanvas + " " + nested.renderMode + " " +
                    nested.scaleFactor + " " + nested.referencePixelsPerUnit + " " +
                    (nested.worldCamera == null ? "none" : nested.worldCamera.name);
            nested.overrideSorting = true;
            text += " order " + root.renderOrder + " " + nested.renderOrder;
            return text;
        }

        // Alpha alone changes; the depths of a renderer under no canvas are -1.
        public static string Colour(CanvasRenderer renderer)
        {
            renderer.SetColor(new Color(1, 0, 0, 1));
            renderer.SetAlpha(0.5f);
            Color c = renderer.GetColor();
            renderer.isMask = true;
            return c.r + " " + c.g + " " + c.b + " " + c.a + " " + renderer.GetAlpha() + " depths " +
                   renderer.relativeDepth + " " + renderer.absoluteDepth + " mask " + renderer.isMask;
        }

        // Five vertices in a list of capacity 16, the i-th at (i, 2i, 0).
        public static void ListVertices(CanvasRenderer renderer)
        {
            List<UIVertex> list = new List<UIVertex>(16);
            for (int i = 0; i < 5; ++i)
            {
                UIVertex v = new UIVertex();
                v.position = new Vector3(i, 2 * i, 0);
                list.Add(v);
            }
            renderer.SetVertices(list);
        }

        public static void NullList(CanvasRenderer renderer)
        {
            renderer.SetVertices(null);
        }

        public static void ArrayVertices(CanvasRenderer renderer, int size)
        {
            renderer.SetVertices(new UIVertex[4], size);
        }

        public static string Group(CanvasGroup group)
        {
            group.alpha = 0.25f;
            group.interactable = false;
            group.ignoreParentGroups = true;
            return group.alpha + " " + group.interactable + " " + group.blocksRaycasts + " " +
                   group.ignoreParentGroups;
        }

        // Calls on a destroyed component raise a NullReferenceException without a message.
        public static string Destroyed(CanvasRenderer renderer, Canvas canvas)
        {
            string text = "";
            try { renderer.SetAlpha(1); text += "no "; }
            catch (System.NullReferenceException e) { text += "raised '" + e.Message + "' "; }
            try { canvas.sortingOrder = 1; text += "no"; }
            catch (System.NullReferenceException e) { text += "raised '" + e.Message + "'"; }
            return text;
        }

        public static void ListenToWillRender()
        {
            s_WillRender = 0;
            Canvas.willRenderCanvases += () => ++s_WillRender;
        }

        public static int WillRenderCount()
        {
            return s_WillRender;
        }
    }
}
