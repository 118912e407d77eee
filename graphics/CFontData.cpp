/*
 * Starts with no font and transparent black; releases any font held.
 */
#include "CFontData.h"

CFontData::CFontData() : m_pFont(nullptr), m_Color(0.0f, 0.0f, 0.0f, 0.0f) {}

CFontData::~CFontData() {
    if (m_pFont) {
        m_pFont->Release();
        m_pFont = nullptr;
    }
}
