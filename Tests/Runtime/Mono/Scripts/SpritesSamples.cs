using System;
using OrvexEngine;
using OrvexEngine.Sprites;

namespace OrvexTests
{
    // The sprite, sprite renderer and sprite data utility calls as scripts make them.
    public static class SpritesSamples
    {
        static string Raised(Func<object> call)
        {
            try { return call().ToString(); }
            catch (Exception e) { return e.GetType().Name + " '" + e.Message + "'"; }
        }

        // A tight sprite over an opaque texture: its geometry, rect, pivot and border, then an override.
        public static string CreateTight(Texture2D texture)
        {
            Sprite sprite = Sprite.Create(texture, new Rect(0, 0, 32, 32), new Vector2(0.5f, 0.5f), 100, 0,
                                          SpriteMeshType.Tight, new Vector4(2, 3, 4, 5));
            string text = sprite.vertices.Length + " " + sprite.triangles.Length + " uv " + sprite.uv[0].x.ToString("F2") +
                          " " + sprite.uv[0].y.ToString("F2") + " extents " + sprite.bounds.extents.x.ToString("F2") +
                          " rect " + sprite.rect.width + " ppu " + sprite.pixelsPerUnit + " pivot " + sprite.pivot.x +
                          " texture " + (sprite.texture == texture) + " border " + sprite.border.w + " min " +
                          DataUtility.GetMinSize(sprite).x + " " + DataUtility.GetMinSize(sprite).y + " outer " +
                          DataUtility.GetOuterUV(sprite).z + " padding " + DataUtility.GetPadding(sprite).x;
            sprite.OverrideGeometry(new Vector2[] { new Vector2(0, 0), new Vector2(32, 0), new Vector2(0, 32) },
                                    new ushort[] { 0, 1, 2 });
            return text + " override " + sprite.vertices.Length + " " + sprite.triangles.Length + " " +
                   sprite.vertices[1].x.ToString("F2");
        }

        // A full-rect sprite refuses overrides (logged) and keeps its quad.
        public static string OverrideFullRect(Texture2D texture)
        {
            Sprite sprite = Sprite.Create(texture, new Rect(0, 0, 16, 16), new Vector2(0, 0), 16, 0, SpriteMeshType.FullRect);
            sprite.OverrideGeometry(new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1) },
                                    new ushort[] { 0, 1, 2 });
            return sprite.vertices.Length + " " + sprite.triangles.Length;
        }

        public static string CreateWithout(Texture2D texture)
        {
            return Sprite.Create(texture, new Rect(0, 0, 16, 16), new Vector2(0, 0)) == null ? "null" : "sprite";
        }

        // The packing state and what it leaves readable.
        public static string Packing(Sprite sprite)
        {
            return sprite.packed + " " + Raised(() => sprite.packingMode) + " " + Raised(() => sprite.packingRotation) +
                   " " + Raised(() => sprite.textureRect.width) + " " + Raised(() => sprite.textureRectOffset.x);
        }

        public static string Renderer(SpriteRenderer renderer, Sprite sprite)
        {
            string text = (renderer.sprite == null ? "none" : renderer.sprite.name);
            renderer.sprite = sprite;
            renderer.color = new Color(1, 0.5f, 0.25f, 1);
            text += " " + renderer.sprite.name + " " + renderer.color.g;
            renderer.sprite = null;
            return text + " " + (renderer.sprite == null ? "none" : renderer.sprite.name);
        }

        public static string Destroyed(Sprite sprite, SpriteRenderer renderer)
        {
            return Raised(() => sprite.rect) + " " + Raised(() => DataUtility.GetInnerUV(sprite)) + " " +
                   Raised(() => renderer.color);
        }
    }
}
