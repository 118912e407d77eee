// The D3DX line object: each segment of a strip becomes a quad of the line's
// width around it, drawn as pre-transformed triangles (XYZRHW | DIFFUSE) with
// DrawPrimitiveUP, the way D3DX draws its lines as quads.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <vector>

#include "d3dx9core.h"

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
};
constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Device states the line sets in Begin and gives back in End.
constexpr D3DRENDERSTATETYPE kRenderStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_CULLMODE, D3DRS_ZENABLE,
    D3DRS_ALPHATESTENABLE,
};
constexpr D3DTEXTURESTAGESTATETYPE kStageStates[] = {
    D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1,
};

class Line final : public ComObject<ID3DXLine> {
public:
    explicit Line(IDirect3DDevice9* device) : m_pDevice(device) { m_pDevice->AddRef(); }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        m_pDevice->AddRef();
        *device = m_pDevice;
        return D3D_OK;
    }
    HRESULT Begin() override;
    HRESULT Draw(const D3DXVECTOR2* vertexList, DWORD count, D3DCOLOR color) override;
    HRESULT DrawTransform(const D3DXVECTOR3* vertexList, DWORD count, const D3DXMATRIX* transform,
                          D3DCOLOR color) override;
    HRESULT SetPattern(DWORD pattern) override {
        m_nPattern = pattern;
        return D3D_OK;
    }
    DWORD GetPattern() override { return m_nPattern; }
    HRESULT SetPatternScale(float scale) override {
        if (!(scale > 0) || !std::isfinite(scale)) return D3DERR_INVALIDCALL;
        m_fPatternScale = scale;
        return D3D_OK;
    }
    float GetPatternScale() override { return m_fPatternScale; }
    HRESULT SetWidth(float width) override {
        if (!(width > 0) || !std::isfinite(width)) return D3DERR_INVALIDCALL;
        m_fWidth = width;
        return D3D_OK;
    }
    float GetWidth() override { return m_fWidth; }
    HRESULT SetAntialias(BOOL antialias) override {
        m_bAntialias = antialias != FALSE;
        return D3D_OK;
    }
    BOOL GetAntialias() override { return m_bAntialias; }
    HRESULT SetGLLines(BOOL glLines) override {
        m_bGLLines = glLines != FALSE;
        return D3D_OK;
    }
    BOOL GetGLLines() override { return m_bGLLines; }
    HRESULT End() override;
    HRESULT OnLostDevice() override { return m_bBegun ? End() : D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    ~Line() override {
        if (m_bBegun) End();
        m_pDevice->Release();
    }

    // Adds the quads of a strip through screen points to m_Triangles.
    void AddStrip(const std::vector<D3DXVECTOR2>& points, D3DCOLOR color);
    // Adds the quad (and its fading edges when antialiased) of one stretch from a to b.
    void AddPiece(const D3DXVECTOR2& a, const D3DXVECTOR2& b, D3DCOLOR color);
    void AddQuad(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& inner, const D3DXVECTOR2& outer,
                 D3DCOLOR innerColor, D3DCOLOR outerColor);
    // Draws m_Triangles, beginning and ending around it when not begun.
    HRESULT Flush();

    IDirect3DDevice9* m_pDevice;
    DWORD m_nPattern = 0xFFFFFFFF;
    float m_fPatternScale = 1.0f;
    float m_fWidth = 1.0f;
    BOOL m_bAntialias = FALSE;
    BOOL m_bGLLines = FALSE;
    bool m_bBegun = false;
    D3DVIEWPORT9 m_Viewport{};  // of the draw being made, for cutting patterns
    DWORD m_SavedRender[std::size(kRenderStates)] = {};
    DWORD m_SavedStage[std::size(kStageStates)] = {};
    DWORD m_nSavedFvf = 0;
    IDirect3DBaseTexture9* m_pSavedTexture = nullptr;
    std::vector<Vertex> m_Triangles;
};

HRESULT Line::Begin() {
    if (m_bBegun) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < std::size(kRenderStates); ++i) m_pDevice->GetRenderState(kRenderStates[i], &m_SavedRender[i]);
    for (size_t i = 0; i < std::size(kStageStates); ++i)
        m_pDevice->GetTextureStageState(0, kStageStates[i], &m_SavedStage[i]);
    m_pDevice->GetFVF(&m_nSavedFvf);
    m_pDevice->GetTexture(0, &m_pSavedTexture);
    // The colour's alpha blends the line over what is there; no texture, depth or culling.
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetFVF(kVertexFormat);
    m_bBegun = true;
    return D3D_OK;
}

HRESULT Line::End() {
    if (!m_bBegun) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < std::size(kRenderStates); ++i) m_pDevice->SetRenderState(kRenderStates[i], m_SavedRender[i]);
    for (size_t i = 0; i < std::size(kStageStates); ++i)
        m_pDevice->SetTextureStageState(0, kStageStates[i], m_SavedStage[i]);
    m_pDevice->SetFVF(m_nSavedFvf);
    m_pDevice->SetTexture(0, m_pSavedTexture);
    if (m_pSavedTexture) m_pSavedTexture->Release();
    m_pSavedTexture = nullptr;
    m_bBegun = false;
    return D3D_OK;
}

void Line::AddQuad(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& inner, const D3DXVECTOR2& outer,
                   D3DCOLOR innerColor, D3DCOLOR outerColor) {
    Vertex a0{a.x + inner.x, a.y + inner.y, 0, 1, innerColor}, b0{b.x + inner.x, b.y + inner.y, 0, 1, innerColor};
    Vertex a1{a.x + outer.x, a.y + outer.y, 0, 1, outerColor}, b1{b.x + outer.x, b.y + outer.y, 0, 1, outerColor};
    m_Triangles.insert(m_Triangles.end(), {a0, b0, b1, a0, b1, a1});
}

void Line::AddPiece(const D3DXVECTOR2& a, const D3DXVECTOR2& b, D3DCOLOR color) {
    D3DXVECTOR2 d = b - a;
    float length = D3DXVec2Length(&d);
    if (length == 0.0f) return;
    D3DXVECTOR2 across;
    if (m_bGLLines)
        across = std::fabs(d.x) >= std::fabs(d.y) ? D3DXVECTOR2(0, 1) : D3DXVECTOR2(1, 0);
    else
        across = D3DXVECTOR2(-d.y / length, d.x / length);
    D3DXVECTOR2 half = across * (m_fWidth / 2);
    AddQuad(a, b, -half, half, color, color);
    if (m_bAntialias) {
        // One pixel more on each side, fading from the colour to transparent.
        D3DCOLOR clear = color & 0x00FFFFFF;
        AddQuad(a, b, half, half + across, color, clear);
        AddQuad(a, b, -half, -half - across, color, clear);
    }
}

namespace {

// The part [t0, t1] of the segment a + t·d / |d| (t in pixels along it) that lies
// within `margin` of the rectangle; false when none does.
bool ClipToRect(const D3DXVECTOR2& a, const D3DXVECTOR2& d, double length, const D3DVIEWPORT9& rect, double margin,
                double* t0, double* t1) {
    double lo[2] = {rect.X - margin, rect.Y - margin};
    double hi[2] = {rect.X + rect.Width + margin, rect.Y + rect.Height + margin};
    double start[2] = {a.x, a.y}, step[2] = {d.x / length, d.y / length};
    *t0 = 0.0;
    *t1 = length;
    for (int k = 0; k < 2; ++k) {
        if (step[k] == 0.0) {
            if (start[k] < lo[k] || start[k] > hi[k]) return false;
            continue;
        }
        double enter = (lo[k] - start[k]) / step[k], leave = (hi[k] - start[k]) / step[k];
        if (enter > leave) std::swap(enter, leave);
        *t0 = std::max(*t0, enter);
        *t1 = std::min(*t1, leave);
    }
    return *t0 < *t1;
}

}  // namespace

void Line::AddStrip(const std::vector<D3DXVECTOR2>& points, D3DCOLOR color) {
    // Distances in double: far from the origin a float cannot place a stretch's ends to the pixel.
    double along = 0.0;  // from the strip's start to the segment's, for the pattern
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        D3DXVECTOR2 a = points[i], b = points[i + 1], d = b - a;
        double length = std::hypot(static_cast<double>(d.x), static_cast<double>(d.y));
        if (m_nPattern == 0xFFFFFFFF) {
            AddPiece(a, b, color);
        } else if (length > 0.0) {
            // Stretches of m_fPatternScale pixels, each drawn where its pattern bit is set; only the
            // part near the viewport is cut into stretches, so a line running far off costs nothing.
            double first = 0.0, last = 0.0, scale = m_fPatternScale;
            auto at = [&](double t) {
                return D3DXVECTOR2(static_cast<float>(a.x + d.x * (t / length)),
                                   static_cast<float>(a.y + d.y * (t / length)));
            };
            if (ClipToRect(a, d, length, m_Viewport, m_fWidth + 2.0, &first, &last)) {
                for (double t = first; t < last;) {
                    double unit = std::floor((along + t) / scale);
                    double next = std::min(last, (unit + 1.0) * scale - along);
                    if (next <= t) next = std::min(last, t + scale);  // rounding must not stall
                    DWORD bit = static_cast<DWORD>(std::fmod(unit, 32.0));
                    if (m_nPattern & (1u << bit)) AddPiece(at(t), at(next), color);
                    t = next;
                }
            }
        }
        along += length;
    }
}

HRESULT Line::Flush() {
    if (m_Triangles.empty()) return D3D_OK;
    bool ownBatch = !m_bBegun;
    if (ownBatch) Begin();
    HRESULT hr = m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(m_Triangles.size() / 3),
                                            m_Triangles.data(), sizeof(Vertex));
    m_Triangles.clear();
    if (ownBatch) End();
    return hr;
}

HRESULT Line::Draw(const D3DXVECTOR2* vertexList, DWORD count, D3DCOLOR color) {
    if (!vertexList) return D3DERR_INVALIDCALL;
    if (count < 2) return D3D_OK;
    if (HRESULT hr = m_pDevice->GetViewport(&m_Viewport); FAILED(hr)) return hr;
    AddStrip(std::vector<D3DXVECTOR2>(vertexList, vertexList + count), color);
    return Flush();
}

HRESULT Line::DrawTransform(const D3DXVECTOR3* vertexList, DWORD count, const D3DXMATRIX* transform,
                            D3DCOLOR color) {
    if (!vertexList || !transform) return D3DERR_INVALIDCALL;
    if (count < 2) return D3D_OK;
    if (HRESULT hr = m_pDevice->GetViewport(&m_Viewport); FAILED(hr)) return hr;
    const D3DVIEWPORT9& viewport = m_Viewport;
    // Clip space to pixels; a run of points in front of the eye (w > 0) makes one strip.
    std::vector<D3DXVECTOR2> strip;
    for (DWORD i = 0; i <= count; ++i) {
        D3DXVECTOR4 clip(0, 0, 0, 0);
        if (i < count) D3DXVec3Transform(&clip, &vertexList[i], transform);
        if (clip.w > 0.0f) {
            float x = clip.x / clip.w, y = clip.y / clip.w;
            strip.emplace_back(static_cast<float>(viewport.X) + (1.0f + x) * static_cast<float>(viewport.Width) / 2,
                               static_cast<float>(viewport.Y) + (1.0f - y) * static_cast<float>(viewport.Height) / 2);
            continue;
        }
        AddStrip(strip, color);
        strip.clear();
    }
    return Flush();
}

}  // namespace

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
    if (!line) return D3DERR_INVALIDCALL;
    *line = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    Line* object = new (std::nothrow) Line(device);
    if (!object) return E_OUTOFMEMORY;
    *line = object;
    return D3D_OK;
}
