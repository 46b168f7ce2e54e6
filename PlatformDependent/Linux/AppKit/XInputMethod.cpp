/*
 * Turns the input method's UTF-8 into code points and UTF-16, and mirrors its preedit as marked
 * text in a client. m_Preedit holds the composition: PreeditStart and PreeditDone empty it,
 * PreeditDraw splices changes into it, and ShowPreedit hands the whole of it to the client
 * InterpretKeyEvent last stored. That pointer is kept between calls, so ForgetClient has to come
 * before the client is destroyed.
 */
#include "PlatformDependent/Linux/AppKit/XInputMethod.h"

#include "PlatformDependent/Linux/AppKit/XKeyMap.h"

#include <algorithm>

std::u32string CodePointsFromInputMethodUTF8(const char* bytes, size_t length)
{
    std::u32string out;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (text != nullptr && i < length)
    {
        const unsigned lead = text[i];
        if (lead < 0x80)
        {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Sequence length and the least value it may encode (shorter forms are overlong).
        size_t count = 0;
        char32_t codePoint = 0, least = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            count = 2, codePoint = lead & 0x1F, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            count = 3, codePoint = lead & 0x0F, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            count = 4, codePoint = lead & 0x07, least = 0x10000;
        // The length test comes before the loop, so a sequence cut off by the end of the buffer is
        // not read past it. E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        bool valid = count != 0 && i + count <= length;
        for (size_t k = 1; valid && k < count; ++k)
        {
            if ((text[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                codePoint = (codePoint << 6) | (text[i + k] & 0x3F);
        }
        valid = valid && codePoint >= least && codePoint <= 0x10FFFF &&
                !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
        if (!valid)
        {
            ++i; // only the lead byte goes; what follows is decoded afresh
            continue;
        }
        out.push_back(codePoint);
        i += count;
    }
    return out;
}

std::u16string UTF16FromCodePoints(const std::u32string& codePoints)
{
    std::u16string out;
    for (char32_t codePoint : codePoints)
        AppendUTF16(out, codePoint);
    return out;
}

std::u16string UTF16FromInputMethodUTF8(const char* bytes, size_t length)
{
    return UTF16FromCodePoints(CodePointsFromInputMethodUTF8(bytes, length));
}

void XIMInputManager::InterpretKeyEvent(const NSEvent& event, NSTextInputClient& client)
{
    m_Client = &client;
    PlainInputManager::InterpretKeyEvent(event, client);
}

void XIMInputManager::MarkedTextAbandoned(NSTextInputClient&)
{
    // Emptied before the reset, so a draw that follows it does not splice into the abandoned text.
    m_Preedit.clear();
    ResetContext();
}

void XIMInputManager::ForgetClient(const NSTextInputClient& client)
{
    if (m_Client == &client)
        m_Client = nullptr;
}

void XIMInputManager::PreeditStart()
{
    m_Preedit.clear();
}

void XIMInputManager::PreeditDraw(int changeFirst, int changeLength, const std::u32string& text)
{
    // Positions count code points, hence the UTF-32 preedit. With three drawn, a change of 5 at 1
    // becomes 2 at 1.
    const size_t first = (size_t)std::clamp(changeFirst, 0, (int)m_Preedit.size());
    const size_t count = (size_t)std::clamp(changeLength, 0, (int)(m_Preedit.size() - first));
    m_Preedit.replace(first, count, text);
    ShowPreedit();
}

void XIMInputManager::PreeditDone()
{
    m_Preedit.clear();
    ShowPreedit();
}

void XIMInputManager::ShowPreedit()
{
    // The preedit was still updated without a client, so the positions of later draws keep
    // fitting.
    if (m_Client == nullptr)
        return;
    if (!m_Preedit.empty())
        m_Client->setMarkedText(UTF16FromCodePoints(m_Preedit));
    else if (m_Client->hasMarkedText())
        m_Client->unmarkText();
}
