using OrvexEngine;
using System.Collections.Generic;

namespace OrvexTests
{
    // The text calls as scripts use them.
    public static class TextRenderingSamples
    {
        static string Raised(System.Action action)
        {
            try { action(); return "none"; }
            catch (System.Exception e) { return e.GetType().Name + " '" + e.Message + "'"; }
        }

        // Colours clamped and rounded into bytes, 16-bit alignment and anchor, a text round trip.
        public static string GUITextFields(GUIText t)
        {
            t.color = new Color(1.5f, -0.2f, 0.5f, 1f);
            Color c = t.color;
            t.alignment = (TextAlignment)65537;
            t.anchor = (TextAnchor)40000;
            t.text = "hé";
            t.pixelOffset = new Vector2(3, -4);
            return c.r.ToString("F5") + " " + c.g.ToString("F5") + " " + c.b.ToString("F5") + " " + c.a.ToString("F5") +
                   " " + (int)t.alignment + " " + (int)t.anchor + " " + t.text + " " + t.pixelOffset.y;
        }

        // Without a material of its own the element reads its instance of the built-in one, the same
        // instance each time.
        public static string GUITextMaterial(GUIText t)
        {
            Material first = t.material;
            Material second = t.material;
            return first.name + " " + (first == second);
        }

        public static string TextMeshFields(TextMesh m)
        {
            m.anchor = (TextAnchor)40000;
            m.color = new Color(0, 1, 1, 1);
            m.characterSize = 2.5f;
            return (int)m.anchor + " " + m.color.g.ToString("F2") + " " + m.characterSize;
        }

        // A font made by script: its glyph table round trips, a glyph outside the texture leaves
        // the record, it is not dynamic.
        public static string ScriptFont()
        {
            Font font = new Font("made");
            CharacterInfo glyph = new CharacterInfo();
            glyph.index = 65;
            glyph.uv = new Rect(0.25f, 0.5f, 0.125f, 0.0625f);
            glyph.vert = new Rect(1, -2, 8, -9);
            glyph.width = 7;
            glyph.size = 0;
            glyph.flipped = true;
            // A second glyph with a size and style of its own: every field read back as written.
            CharacterInfo styled = glyph;
            styled.index = 66;
            styled.size = 12;
            styled.style = FontStyle.BoldAndItalic;
            styled.flipped = false;
            font.characterInfo = new CharacterInfo[] { glyph, styled };
            CharacterInfo back = font.characterInfo[0];
            bool same = true;
            for (int i = 0; i < 2; ++i)
            {
                CharacterInfo w = i == 0 ? glyph : styled, r = font.characterInfo[i];
                same &= r.index == w.index && r.uv == w.uv && r.vert == w.vert && r.width == w.width &&
                        r.size == w.size && r.style == w.style && r.flipped == w.flipped;
            }
            CharacterInfo untouched = new CharacterInfo();
            untouched.index = 4711;
            bool found = font.GetCharacterInfo('Z', out untouched);
            return font.name + " " + back.index + " " + back.uv.y + " " + back.vert.height + " " + back.width + " " +
                   back.flipped + " " + font.dynamic + " " + found + " " + untouched.index + " " + font.HasCharacter('A') +
                   " " + same;
        }

        // An installed font: "AB" laid out on one line (four vertices a position, the end included)
        // no lower than the font's truncated line height; the requested glyphs are found, one never
        // requested is not and leaves the record.
        public static string InstalledFont()
        {
            Font font = Font.CreateDynamicFontFromOSFont("DejaVu Sans", 16);
            TextGenerator g = new TextGenerator();
            TextGenerationSettings s = new TextGenerationSettings();
            s.font = font;
            s.color = Color.white;
            s.lineSpacing = 1;
            s.textAnchor = TextAnchor.UpperLeft;
            s.verticalOverflow = VerticalWrapMode.Overflow;
            s.horizontalOverflow = HorizontalWrapMode.Overflow;
            s.generationExtents = new Vector2(500, 100);
            bool populated = g.Populate("AB", s);
            IList<UILineInfo> lines = g.lines;
            IList<UICharInfo> characters = g.characters;
            int vertices = g.vertexCount;
            font.RequestCharactersInTexture("AB");
            CharacterInfo a, missing = new CharacterInfo();
            missing.index = 4711;
            bool foundA = font.GetCharacterInfo('A', out a);
            bool foundZ = font.GetCharacterInfo('\u4E00', out missing);
            g.Dispose();
            return populated + " " + vertices + " " + characters.Count + " " + lines.Count + " " +
                   (lines[0].height >= font.lineHeight && font.lineHeight > 0) + " " + (characters[1].cursorPos.x > characters[0].cursorPos.x) +
                   " " + foundA + " " + a.index + " " + (a.width > 0) + " " + foundZ + " " + missing.index;
        }

        // After a laid-out "AB", a null-font populate fails: the count and the array read empty while the
        // list still receives the last layout's vertices. A disposed generator's list call still
        // refuses a null list first.
        public static string GeneratorAfterANullFont()
        {
            TextGenerator g = new TextGenerator();
            TextGenerationSettings s = new TextGenerationSettings();
            s.font = Font.CreateDynamicFontFromOSFont("DejaVu Sans", 16);
            s.color = Color.white;
            s.textAnchor = TextAnchor.UpperLeft;
            s.verticalOverflow = VerticalWrapMode.Overflow;
            s.horizontalOverflow = HorizontalWrapMode.Overflow;
            s.generationExtents = new Vector2(500, 100);
            g.Populate("AB", s);
            int laidOut = g.vertexCount;
            s.font = null;
            bool again = g.Populate("AB", s);
            List<UIVertex> kept = new List<UIVertex>();
            g.GetVertices(kept);
            string counts = laidOut + " " + again + " " + g.vertexCount + " " + g.GetVerticesArray().Length + " " + kept.Count;
            g.Dispose();
            return counts + " " + Raised(delegate { g.GetLines(null); });
        }

        // A null-font populate counts nothing and keeps the records; lists refuse null first;
        // a second dispose frees nothing.
        public static string Generator()
        {
            TextGenerator g = new TextGenerator();
            TextGenerationSettings s = new TextGenerationSettings();
            s.color = Color.white;
            s.generationExtents = new Vector2(500, 100);
            bool populated = g.Populate("AB", s);
            List<UIVertex> vertices = new List<UIVertex>();
            g.GetVertices(vertices);
            string lists = Raised(delegate { g.GetLines(null); });
            g.Dispose();
            g.Dispose();
            string gone = Raised(delegate { int n = g.vertexCount; });
            return populated + " " + g.GetType().Name + " " + vertices.Count + " " + lists + " " + gone;
        }
    }
}
