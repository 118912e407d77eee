// The D3DX font object: code page 932 text laid out line by line and drawn as
// one sprite quad per glyph. Each glyph is rendered once into an atlas page, a
// managed texture on the device (so it outlives a device reset).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <endian.h>
#include <iconv.h>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <failpoint.h>

#include "d3dx9core.h"
#include "font_face.h"
#include "sprite_object.h"

namespace d3dx_font {
namespace {

constexpr char32_t kDefaultCharacter = 0x30FB;  // "・", what code page 932 shows for bytes it cannot map
constexpr int kPageSize = 256;
constexpr int kPadding = 1;  // transparent texels around every glyph, so filtering never reaches a neighbour

// Code page 932 bytes to code points; line breaks are kept as '\r' and '\n'.
std::u32string DecodeCp932(const char* text, size_t length) {
    static iconv_t converter = iconv_open("UTF-32LE", "CP932");
    std::u32string result;
    if (converter == iconv_t(-1)) {
        for (size_t i = 0; i < length; ++i) result += char32_t(static_cast<unsigned char>(text[i]));
        return result;
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    while (inLeft > 0) {
        char32_t buffer[256];
        char* out = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof(buffer);
        size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        size_t count = (sizeof(buffer) - outLeft) / sizeof(char32_t);
        for (size_t i = 0; i < count; ++i) result += char32_t(le32toh(buffer[i]));
        if (done == size_t(-1) && errno != E2BIG) {
            // An unmappable byte, or a lead byte cut off at the end: one default character.
            result += kDefaultCharacter;
            ++in;
            --inLeft;
        }
    }
    return result;
}

// Where a glyph lies in the atlas and how it sits on the baseline.
struct Glyph {
    int page = -1;  // -1: nothing to draw (blank)
    RECT source{};
    int left = 0, top = 0, advance = 0;
};

// Atlas pages filled shelf by shelf.
struct Page {
    IDirect3DTexture9* texture = nullptr;
    int size = kPageSize;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
};

class Font final : public ComObject<ID3DXFont> {
public:
    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<FontFace> face)
        : m_pDevice(device), m_Desc(desc), m_pFace(std::move(face)) {
        m_pDevice->AddRef();
    }


    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        m_pDevice->AddRef();
        *device = m_pDevice;
        return D3D_OK;
    }
    HRESULT GetDescA(D3DXFONT_DESCA* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = m_Desc;
        return D3D_OK;
    }
    INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override;

    // The atlas pages are managed textures and the font's own sprite holds a
    // batch only inside DrawTextA: nothing to give up or rebuild.
    HRESULT OnLostDevice() override { return FailPointCheck("OnLostDevice.Font"); }
    HRESULT OnResetDevice() override { return FailPointCheck("OnResetDevice.Font"); }

private:
    ~Font() override {
        if (m_pSprite) m_pSprite->Release();
        for (Page& page : m_Pages)
            if (page.texture) page.texture->Release();
        m_pDevice->Release();
    }

    const Glyph* GetGlyph(char32_t character);
    bool Place(const GlyphImage& image, Glyph* glyph);
    bool AddPage(int size);
    bool Upload(const Page& page, const GlyphImage& image, int x, int y);
    int LineWidth(const std::u32string& line);
    bool DrawLine(ID3DXSprite* sprite, const std::u32string& line, int x, int top, const RECT& clip, bool clipped,
                  D3DCOLOR color);

    IDirect3DDevice9* m_pDevice;
    D3DXFONT_DESCA m_Desc;
    std::unique_ptr<FontFace> m_pFace;
    ID3DXSprite* m_pSprite = nullptr;  // made on the first draw without a sprite of the caller's
    std::unordered_map<char32_t, Glyph> m_Glyphs;
    std::vector<Page> m_Pages;
};

const Glyph* Font::GetGlyph(char32_t character) {
    auto found = m_Glyphs.find(character);
    if (found != m_Glyphs.end()) return &found->second;
    GlyphImage image;
    if (!m_pFace->Render(character, &image)) return nullptr;
    Glyph glyph;
    glyph.left = image.left;
    glyph.top = image.top;
    glyph.advance = image.advance;
    if (image.width > 0 && image.height > 0 && !Place(image, &glyph)) return nullptr;
    return &m_Glyphs.emplace(character, glyph).first->second;
}

// Finds room for the image on the last page (or a new one) and uploads it.
bool Font::Place(const GlyphImage& image, Glyph* glyph) {
    int w = image.width + 2 * kPadding, h = image.height + 2 * kPadding;
    Page* page = m_Pages.empty() ? nullptr : &m_Pages.back();
    if (page && page->shelfX + w > page->size) {
        page->shelfY += page->shelfHeight;
        page->shelfX = page->shelfHeight = 0;
    }
    if (!page || page->shelfX + w > page->size || page->shelfY + h > page->size) {
        int size = kPageSize;
        while (size < w || size < h) size *= 2;
        if (!AddPage(size)) return false;
        page = &m_Pages.back();
    }
    int x = page->shelfX + kPadding, y = page->shelfY + kPadding;
    if (!Upload(*page, image, x, y)) return false;
    page->shelfX += w;
    page->shelfHeight = std::max(page->shelfHeight, h);
    glyph->page = int(m_Pages.size()) - 1;
    glyph->source = RECT{x, y, x + image.width, y + image.height};
    return true;
}

bool Font::AddPage(int size) {
    Page page;
    page.size = size;
    if (FAILED(m_pDevice->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &page.texture, nullptr)))
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(page.texture->LockRect(0, &locked, nullptr, 0))) {
        page.texture->Release();
        return false;
    }
    for (int y = 0; y < size; ++y) std::memset(static_cast<char*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch, 0, size * 4);
    page.texture->UnlockRect(0);
    m_Pages.push_back(page);
    return true;
}

// White texels whose alpha is the glyph's coverage: the vertex colour tints them.
bool Font::Upload(const Page& page, const GlyphImage& image, int x, int y) {
    RECT area{x, y, x + image.width, y + image.height};
    D3DLOCKED_RECT locked;
    if (FAILED(page.texture->LockRect(0, &locked, &area, 0))) return false;
    for (int row = 0; row < image.height; ++row) {
        auto* dest = reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + ptrdiff_t(row) * locked.Pitch);
        const uint8_t* coverage = image.coverage.data() + size_t(row) * image.width;
        for (int column = 0; column < image.width; ++column)
            dest[column] = coverage[column] ? (uint32_t(coverage[column]) << 24) | 0x00FFFFFFu : 0;
    }
    page.texture->UnlockRect(0);
    return true;
}

int Font::LineWidth(const std::u32string& line) {
    int width = 0;
    for (char32_t character : line)
        if (const Glyph* glyph = GetGlyph(character)) width += glyph->advance;
    return width;
}

// One quad per inked glyph; pen positions are whole pixels, so texels map 1:1.
bool Font::DrawLine(ID3DXSprite* sprite, const std::u32string& line, int x, int top, const RECT& clip, bool clipped,
                    D3DCOLOR color) {
    int baseline = top + m_pFace->Ascent();
    for (char32_t character : line) {
        const Glyph* glyph = GetGlyph(character);
        if (!glyph) return false;
        if (glyph->page >= 0) {
            RECT source = glyph->source;
            LONG left = x + glyph->left, right = left + (source.right - source.left);
            LONG upper = baseline - glyph->top, lower = upper + (source.bottom - source.top);
            if (clipped) {  // trim the quad to the rectangle, texels with it
                LONG cutLeft = std::max<LONG>(0, clip.left - left), cutRight = std::max<LONG>(0, right - clip.right);
                LONG cutTop = std::max<LONG>(0, clip.top - upper), cutBottom = std::max<LONG>(0, lower - clip.bottom);
                source.left += cutLeft; source.right -= cutRight;
                source.top += cutTop; source.bottom -= cutBottom;
                left += cutLeft; upper += cutTop;
            }
            if (source.right > source.left && source.bottom > source.top) {
                D3DXVECTOR3 position(float(left), float(upper), 0.0f);
                if (FAILED(sprite->Draw(m_Pages[glyph->page].texture, &source, nullptr, &position, color))) return false;
            }
        }
        x += glyph->advance;
    }
    return true;
}

// Splits at "\r\n", "\n" and "\r" (not at all for DT_SINGLELINE).
std::vector<std::u32string> SplitLines(const std::u32string& text, bool singleLine) {
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            if (!singleLine) lines.emplace_back();
            continue;
        }
        lines.back() += c;
    }
    return lines;
}

INT Font::DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) {
    if (HRESULT hr = FailPointCheck("DrawTextA"); FAILED(hr)) return INT(hr);
    if (!text || !rect) return 0;
    size_t length = count < 0 ? std::strlen(text) : size_t(count);
    if (length == 0) return 0;
    std::vector<std::u32string> lines = SplitLines(DecodeCp932(text, length), format & DT_SINGLELINE);

    int lineHeight = m_pFace->CellHeight();
    int textHeight = int(lines.size()) * lineHeight;
    std::vector<int> widths;
    int widest = 0;
    for (const std::u32string& line : lines) {
        widths.push_back(LineWidth(line));
        widest = std::max(widest, widths.back());
    }
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    int top = rect->top;
    if (format & DT_BOTTOM) top = rect->bottom - textHeight;
    else if (format & DT_VCENTER) top = (rect->top + rect->bottom - textHeight) / 2;

    bool ownSprite = sprite == nullptr;
    if (ownSprite) {
        if (!m_pSprite && !(m_pSprite = d3dx_sprite::CreateSpriteObject(m_pDevice))) return 0;
        sprite = m_pSprite;
        if (FAILED(sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE))) return 0;
    }
    bool drawn = true;
    for (size_t i = 0; i < lines.size() && drawn; ++i) {
        int x = rect->left;
        if (format & DT_RIGHT) x = rect->right - widths[i];
        else if (format & DT_CENTER) x = (rect->left + rect->right - widths[i]) / 2;
        drawn = DrawLine(sprite, lines[i], x, top + int(i) * lineHeight, *rect, !(format & DT_NOCLIP), color);
    }
    if (ownSprite && FAILED(sprite->End())) drawn = false;
    if (!drawn) return 0;
    return (format & (DT_BOTTOM | DT_VCENTER)) ? top + textHeight - rect->top : textHeight;
}

}  // namespace
}  // namespace d3dx_font

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font) {
    if (!device || !desc || !font) return D3DERR_INVALIDCALL;
    if (HRESULT hr = FailPointCheck("D3DXCreateFontIndirectA"); FAILED(hr)) return hr;
    d3dx_font::FaceRequest request;
    request.height = desc->Height;
    request.width = desc->Width;
    request.weight = desc->Weight ? desc->Weight : FW_NORMAL;
    request.italic = desc->Italic != FALSE;
    request.charSet = desc->CharSet;
    // Grey-level coverage for the antialiased qualities, one bit per pixel otherwise.
    request.antialiased = desc->Quality == ANTIALIASED_QUALITY || desc->Quality >= CLEARTYPE_QUALITY;
    request.faceName.assign(desc->FaceName, strnlen(desc->FaceName, LF_FACESIZE));
    std::unique_ptr<d3dx_font::FontFace> face = d3dx_font::FontFace::Open(request);
    if (!face) return D3DERR_NOTAVAILABLE;  // no installed typeface fits
    *font = new (std::nothrow) d3dx_font::Font(device, *desc, std::move(face));
    return *font ? D3D_OK : E_OUTOFMEMORY;
}
