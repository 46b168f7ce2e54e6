// Presets: a procedural material's input values as a small XML-like text, written and read line by
// line with plain string searches; and the generated texture of a given name.

#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The text up to the next line feed (without it); the position moves past it.
std::string ProceduralPreset_getLine(const std::string& text, size_t& position)
{
    const size_t end = text.find('\n', position);
    std::string line = text.substr(position, end == std::string::npos ? std::string::npos : end - position);
    // With "ab\ncd" the first call returns "ab" and moves the position to 3, the second returns
    // "cd" and moves it to 5, the size. The position never passes the size, so substr cannot throw
    // on a further call.
    position = end == std::string::npos ? text.size() : end + 1;
    return line;
}

// The comma-separated values of key="..." in the line, or none.
size_t ProceduralPreset_parseValues(std::vector<std::string>& values, const std::string& key, const std::string& line)
{
    values.clear();
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return 0;
    const std::string rest = line.substr(at + key.size());
    // At least one character must follow the opening quote. For value="1,2" the rest starts with
    // ="1,2" and the values begin at index 2.
    if (rest.size() <= 2 || rest[0] != '=' || rest[1] != '"')
        return 0;
    std::string current;
    for (size_t i = 2; i < rest.size() && rest[i] != '"'; ++i)
    {
        if (rest[i] == ',')
        {
            values.push_back(current);
            current.clear();
        }
        else
            current += rest[i];
    }
    // An empty last value is dropped but an earlier one is kept: "1," gives one value, ",1" gives
    // two. SetPreset compares this count with the number it expects.
    if (!current.empty())
        values.push_back(current);
    return values.size();
}
} // namespace

// Each input goes on one line with its identifier, type and value together, because SetPreset
// reads line by line and looks for all three in the same line.
std::string ProceduralMaterial::GetPreset() const
{
    std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
    text += " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n";
    char number[64];
    for (const SubstanceInput& input : m_Inputs)
    {
        text += " <presetinput identifier=\"" + input.name + "\" uid=\"";
        std::snprintf(number, sizeof(number), "%d", (int)input.internalIdentifier);
        text += number;
        text += "\" type=\"";
        std::snprintf(number, sizeof(number), "%d", input.internalType);
        text += number;
        text += "\" value=\"";
        const bool integer = IsSubstanceIntegerType(input.internalType);
        const int count = GetSubstanceComponentCount(input.internalType);
        for (int i = 0; i < count; ++i)
        {
            // Integer types drop the fraction, so 2.7 is written as 2; other types get six
            // decimals, so 0.5 becomes 0.500000.
            if (integer)
                std::snprintf(number, sizeof(number), "%d", (int)input.value.scalar[i]);
            else
                std::snprintf(number, sizeof(number), "%f", input.value.scalar[i]);
            if (i > 0)
                text += ",";
            text += number;
        }
        text += "\"/>\n";
    }
    text += " </sbspreset>\n";
    text += "</sbspresets>\n";
    return text;
}

// False means only that the first line lacks the format version, and then nothing has changed. An
// input line that doesn't fit is skipped, and the result is still true.
bool ProceduralMaterial::SetPreset(const std::string& preset)
{
    size_t position = 0;
    std::string line = ProceduralPreset_getLine(preset, position);
    if (line.find("formatversion=\"1.0\"") == std::string::npos)
        return false;
    std::vector<std::string> values;
    // Stops after the closing line or at the end of the text, so a preset cut short still applies
    // the inputs it has.
    while (line.find("/sbspreset") == std::string::npos && position < preset.size())
    {
        line = ProceduralPreset_getLine(preset, position);
        if (line.find("presetinput") == std::string::npos)
            continue;
        if (ProceduralPreset_parseValues(values, "identifier", line) != 1)
            continue;
        const std::string name = values[0];
        const SubstanceInput* input = FindSubstanceInput(name);
        if (input == nullptr || name == "$normalformat" || name == "$outputsize")
            continue;
        if (ProceduralPreset_parseValues(values, "type", line) != 1)
            continue;
        const int type = std::atoi(values[0].c_str());
        // The stored type must equal the input's own, or the numbers would be read with the wrong
        // component count.
        if (type != input->internalType || type == kSubstanceInputImage)
            continue;
        const size_t count = (size_t)GetSubstanceComponentCount(type);
        // The count must match exactly: a three-component input takes "1,2,3" but not "1,2", so no
        // input is set from part of its values.
        if (ProceduralPreset_parseValues(values, "value", line) != count)
            continue;
        // Components beyond the count stay 0. The array relies on no type having more than four.
        float components[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < count; ++i)
            components[i] = (float)std::atof(values[i].c_str());
        SetSubstanceVector(name, Vector4f(components[0], components[1], components[2], components[3]));
    }
    // Once for the whole preset, after all inputs are set, rather than once for each input.
    RebuildTextures();
    return true;
}

ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(const std::string& name)
{
    for (PPtr<ProceduralTexture>& reference : m_Textures)
    {
        // A reference may give no object, hence the null test before the name is read. The first
        // texture with the name wins.
        ProceduralTexture* texture = reference;
        if (texture != nullptr && name == texture->GetName())
            return texture;
    }
    return nullptr;
}
