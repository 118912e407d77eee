// Vertex declarations for the fixed function: what CreateVertexDeclaration refuses, the FVF
// and declaration that describe the same layout, declarations drawing what their FVF draws,
// vertices read from two streams and from other element types, and ProcessVertices' output.
#include <d3dx9mesh.h>
#include <gtest/gtest.h>
#include <testing/device.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "transform_fixture.h"

namespace {

// Terminator placed last in each element list. The device and D3DX calls stop at it, and
// GetDeclaration counts it.
constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();

// Two declarations are equal when their lengths match and each element matches byte for byte, the
// terminator included when both lists carry it.
bool SameElements(const std::vector<D3DVERTEXELEMENT9>& a, const std::vector<D3DVERTEXELEMENT9>& b) {
    if (a.size() != b.size()) return false;
    // A byte comparison is exact here because each element is two WORDs followed by four BYTEs,
    // eight bytes with no padding between fields.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
    return true;
}

// Reads a declaration back in two calls: the first, with a null array, only fills the count
// (terminator included), and the second copies that many elements into a vector sized for them.
std::vector<D3DVERTEXELEMENT9> ElementsOf(IDirect3DVertexDeclaration9* d) {
    UINT n = 0;
    // A failure is recorded but is not fatal, so a failed call leaves n at 0 and the vector empty.
    // Later SameElements comparisons then fail instead of crashing.
    EXPECT_EQ(D3D_OK, d->GetDeclaration(nullptr, &n));
    std::vector<D3DVERTEXELEMENT9> out(n);
    EXPECT_EQ(D3D_OK, d->GetDeclaration(out.data(), &n));
    return out;
}

// Fixture for every test of this suite: a 16 by 16 device with a scene already begun and its
// targets cleared, so draws can be issued and read back at once.
class VertexDeclTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(16, 16);
        // BeginScene must succeed before any draw here; TearDown closes the scene with EndScene
        // before the base fixture tears the device down.
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        Clear();
    }
    void TearDown() override {
        m_Device->EndScene();
        DeviceTest::TearDown();
    }
    // Clears colour to opaque black and depth to 1.0, the farthest value, so each draw starts from
    // the same image as the reference it is compared with.
    void Clear() { m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0); }
    // On failure the expectation is marked and the pointer returned may be null, so callers that
    // use it rely on success. The caller owns the one reference returned.
    IDirect3DVertexDeclaration9* Make(std::vector<D3DVERTEXELEMENT9> elements) {
        IDirect3DVertexDeclaration9* d = nullptr;
        EXPECT_EQ(D3D_OK, m_Device->CreateVertexDeclaration(elements.data(), &d));
        return d;
    }
    // Creates a managed vertex buffer with FVF 0 unless a layout is given, then fills it. Null
    // data leaves the contents as created. A lock with offset and size 0 covers the whole buffer.
    IDirect3DVertexBuffer9* Buffer(const void* data, UINT bytes, DWORD fvf = 0) {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(D3D_OK, m_Device->CreateVertexBuffer(bytes, 0, fvf, D3DPOOL_MANAGED, &vb, nullptr));
        void* p;
        vb->Lock(0, 0, &p, 0);
        if (data) std::memcpy(p, data, bytes);
        vb->Unlock();
        return vb;
    }
};

// Each invalid element list must fail with D3DERR_INVALIDCALL and set the out pointer to null.
// Null arguments and a stream index beyond the caps are refused too.
TEST_F(VertexDeclTest, CreateVertexDeclarationRefusesWhatTheDocumentationRefuses) {
    struct Case {
        const char* name;
        std::vector<D3DVERTEXELEMENT9> elements;
    };
    // One element more than MAX_FVF_DECL_SIZE and no terminator. Each element is valid on its own,
    // with offsets 0, 4, 8… and a distinct texture coordinate index, so only the missing end can
    // cause the refusal.
    std::vector<D3DVERTEXELEMENT9> endless(MAX_FVF_DECL_SIZE + 1);
    for (size_t i = 0; i < endless.size(); ++i)
        endless[i] = D3DVERTEXELEMENT9{0, (WORD)(4 * i), D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, (BYTE)i};
    const Case cases[] = {
        {"unknown type", {{0, 0, 17, 0, D3DDECLUSAGE_POSITION, 0}, kEnd}},
        {"unknown method", {{0, 0, D3DDECLTYPE_FLOAT3, 7, D3DDECLUSAGE_POSITION, 0}, kEnd}},
        {"unknown usage", {{0, 0, D3DDECLTYPE_FLOAT3, 0, 14, 0}, kEnd}},
        {"stream beyond the caps", {{8, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, kEnd}},
        {"offset not a multiple of 4", {{0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, kEnd}},
        {"the same usage and index twice",
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
          kEnd}},
        {"no end", endless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The non-null sentinel shows that a failing call writes null instead of leaving the
        // pointer untouched.
        IDirect3DVertexDeclaration9* d = reinterpret_cast<IDirect3DVertexDeclaration9*>(1);
        EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->CreateVertexDeclaration(c.elements.data(), &d));
        EXPECT_EQ(nullptr, d);
    }
    IDirect3DVertexDeclaration9* d = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->CreateVertexDeclaration(nullptr, &d));
    const D3DVERTEXELEMENT9 ok[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, kEnd};
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->CreateVertexDeclaration(ok, nullptr));
    // Valid stream indices run from 0 to 7. The caps check near the end of the two-stream draw
    // test expects MaxStreams of 8, so 8 is the first index out of range.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetStreamSource(8, nullptr, 0, 0));
}

TEST_F(VertexDeclTest, DeclarationGivesBackItsElementsAndItsDevice) {
    std::vector<D3DVERTEXELEMENT9> elements = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                               {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, kEnd};
    IDirect3DVertexDeclaration9* d = Make(elements);
    ASSERT_NE(nullptr, d);
    UINT n = 0;
    EXPECT_EQ(D3D_OK, d->GetDeclaration(nullptr, &n));
    EXPECT_EQ(3u, n);  // with the end
    EXPECT_TRUE(SameElements(elements, ElementsOf(d)));
    // Both arguments null is refused, while a null array with a count pointer only reports the
    // count.
    EXPECT_EQ(D3DERR_INVALIDCALL, d->GetDeclaration(nullptr, nullptr));
    IDirect3DDevice9* device = nullptr;
    // GetDevice adds a reference to the device, which is released right after. The final Release
    // returning 0 shows the declaration held no reference other than the one Make returned.
    EXPECT_EQ(D3D_OK, d->GetDevice(&device));
    EXPECT_EQ(m_Device, device);
    device->Release();
    EXPECT_EQ(0u, d->Release());
}

// Each layout must round-trip: the declaration SetFVF makes must equal the listed elements, and a
// declaration built from those elements must report the same FVF.
TEST_F(VertexDeclTest, SetFVFMakesTheEquivalentDeclarationAndGetFVFGivesTheFVFOfADeclaration) {
    using E = D3DVERTEXELEMENT9;
    struct Case {
        const char* name;
        DWORD fvf;
        std::vector<E> elements;
    };
    // Texture coordinate sizes sit in two-bit fields starting at bit 16, one field per set, so set
    // 1's field is bits 18 and 19. That is why the third case has FLOAT3 for set 1 at offset 36.
    const DWORD tex3In1 = 1u << (16 + 2);  // D3DFVF_TEXCOORDSIZE3(1)
    // Offsets follow FVF order with no gaps: XYZRHW takes 16 bytes, so diffuse lands at 16,
    // specular at 20 and the two-float set at 24. With XYZB3 and LASTBETA_UBYTE4 the last beta
    // becomes the UBYTE4 blend indices at 20, leaving two weights as FLOAT2 at 12 and the normal
    // at 24.
    const Case cases[] = {
        {"position and colour", D3DFVF_XYZ | D3DFVF_DIFFUSE,
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
          kEnd}},
        {"pre-transformed, both colours, one set", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
         {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
          {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
          {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},
          {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, kEnd}},
        {"normal, point size, two sets of two and three", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_TEX2 | tex3In1,
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
          {0, 24, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_PSIZE, 0}, {0, 28, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
          {0, 36, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 1}, kEnd}},
        {"blend weights and indices", D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL,
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_BLENDWEIGHT, 0},
          {0, 20, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 0},
          {0, 24, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0}, kEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetFVF must create a current declaration of its own. GetVertexDeclaration returns it
        // with a reference that the loop releases.
        ASSERT_EQ(D3D_OK, m_Device->SetFVF(c.fvf));
        IDirect3DVertexDeclaration9* d = nullptr;
        ASSERT_EQ(D3D_OK, m_Device->GetVertexDeclaration(&d));
        ASSERT_NE(nullptr, d);
        EXPECT_TRUE(SameElements(c.elements, ElementsOf(d)));
        d->Release();
        // The other way: a declaration made from the elements gives the FVF back.
        IDirect3DVertexDeclaration9* made = Make(c.elements);
        // Clearing the FVF first means the FVF read back below can only come from the declaration
        // set next.
        ASSERT_EQ(D3D_OK, m_Device->SetFVF(0));
        ASSERT_EQ(D3D_OK, m_Device->SetVertexDeclaration(made));
        DWORD fvf = 0;
        EXPECT_EQ(D3D_OK, m_Device->GetFVF(&fvf));
        EXPECT_EQ(c.fvf, fvf);
        IDirect3DVertexDeclaration9* current = nullptr;
        EXPECT_EQ(D3D_OK, m_Device->GetVertexDeclaration(&current));
        // GetVertexDeclaration must return the very object that was set, not another object with
        // equal elements.
        EXPECT_EQ(made, current);
        current->Release();
        // The declaration is unset before its Release, so it is no longer current when the test
        // drops its reference.
        m_Device->SetVertexDeclaration(nullptr);
        made->Release();
    }
    // SetFVF after a declaration: the FVF's own layout is current, not the declaration.
    {
        // Sets the second case's declaration and then the first case's FVF, so the elements read
        // back show which of the two calls decided the layout.
        IDirect3DVertexDeclaration9* made = Make(cases[1].elements);
        m_Device->SetVertexDeclaration(made);
        m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        IDirect3DVertexDeclaration9* current = nullptr;
        ASSERT_EQ(D3D_OK, m_Device->GetVertexDeclaration(&current));
        EXPECT_NE(made, current);
        EXPECT_TRUE(SameElements(cases[0].elements, ElementsOf(current)));
        current->Release();
        made->Release();
        // Nothing set at all: no declaration.
        m_Device->SetFVF(0);
        // The sentinel proves GetVertexDeclaration writes null when neither an FVF nor a
        // declaration is current.
        current = reinterpret_cast<IDirect3DVertexDeclaration9*>(1);
        EXPECT_EQ(D3D_OK, m_Device->GetVertexDeclaration(&current));
        EXPECT_EQ(nullptr, current);
        EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetVertexDeclaration(nullptr));
    }
    // Layouts no FVF has: GetFVF gives 0.
    const std::vector<E> noFvf[] = {
        {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
         kEnd},  // two streams
        {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
         {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, kEnd},  // colour after the coordinates
        {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
         kEnd},  // a gap
        {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_SHORT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
         kEnd},  // a type no FVF has
    };
    // Each layout above breaks one FVF rule: a second stream, elements out of FVF order, a gap
    // between offsets, or an element type with no FVF bit.
    for (const auto& elements : noFvf) {
        IDirect3DVertexDeclaration9* d = Make(elements);
        // A non-zero FVF is current before the declaration is set, and fvf starts at 1. Reading 0
        // therefore shows that GetFVF wrote its result and that the old FVF no longer applies.
        m_Device->SetFVF(D3DFVF_XYZ);
        ASSERT_EQ(D3D_OK, m_Device->SetVertexDeclaration(d));
        DWORD fvf = 1;
        EXPECT_EQ(D3D_OK, m_Device->GetFVF(&fvf));
        EXPECT_EQ(0u, fvf);
        m_Device->SetVertexDeclaration(nullptr);
        d->Release();
    }
}

// D3DXDeclaratorFromFVF must build the same elements the device builds for SetFVF, and
// D3DXFVFFromDeclarator must invert it. D3DX refuses FVFs without a position and layouts spread
// over two streams.
TEST_F(VertexDeclTest, D3DXConvertsAsTheDeviceDoes) {
    const DWORD fvfs[] = {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
                          D3DFVF_XYZB2 | D3DFVF_LASTBETA_D3DCOLOR | D3DFVF_DIFFUSE | D3DFVF_TEX3,
                          D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_TEX2 | (3u << 18)};
    for (DWORD fvf : fvfs) {
        // The trace prints the FVF value so a failing case can be told apart.
        SCOPED_TRACE(fvf);
        // The array is sized for the largest declaration. Only the first device.size() entries are
        // compared, which covers the device's elements and its terminator and ignores the rest of
        // the array.
        D3DVERTEXELEMENT9 declarator[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3D_OK, D3DXDeclaratorFromFVF(fvf, declarator));
        m_Device->SetFVF(fvf);
        IDirect3DVertexDeclaration9* d = nullptr;
        ASSERT_EQ(D3D_OK, m_Device->GetVertexDeclaration(&d));
        std::vector<D3DVERTEXELEMENT9> device = ElementsOf(d);
        d->Release();
        EXPECT_TRUE(SameElements(device, std::vector<D3DVERTEXELEMENT9>(declarator, declarator + device.size())));
        DWORD back = 0;
        EXPECT_EQ(D3D_OK, D3DXFVFFromDeclarator(declarator, &back));
        EXPECT_EQ(fvf, back);
    }
    D3DVERTEXELEMENT9 declarator[MAX_FVF_DECL_SIZE];
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXDeclaratorFromFVF(D3DFVF_DIFFUSE, declarator));  // no position
    const D3DVERTEXELEMENT9 twoStreams[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                            {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, kEnd};
    DWORD fvf = 0;
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXFVFFromDeclarator(twoStreams, &fvf));
}

// Layout of D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats of screen position and rhw, then a packed
// colour at byte 16, 20 bytes per vertex.
struct ColorVertexT {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
};

// Three triangles of different colours, pre-transformed.
const ColorVertexT kTriangles[9] = {
    {1, 1, 0.5f, 1, 0xFFFF0000}, {9, 1, 0.5f, 1, 0xFF00FF00}, {1, 9, 0.5f, 1, 0xFF0000FF},
    {15, 2, 0.3f, 1, 0xFFFFFF00}, {15, 14, 0.3f, 1, 0xFF00FFFF}, {4, 14, 0.3f, 1, 0xFFFF00FF},
    {10, 10, 0.1f, 1, 0xFF808080}, {14, 10, 0.1f, 1, 0xFF404040}, {10, 15, 0.1f, 1, 0xFFC0C0C0},
};

// Draws kTriangles once through SetFVF and DrawPrimitiveUP to get a reference image. It then draws
// the same triangles through declarations, from one interleaved buffer or from two separate
// streams, plain and indexed, and requires identical pixels.
TEST_F(VertexDeclTest, DeclarationsDrawWhatTheirFVFDrawsFromOneStreamOrTwo) {
    m_Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 3, kTriangles, sizeof kTriangles[0]));
    // Pixels() is the fixture's read-back of the render target; every later draw in this test is
    // compared with this capture.
    const std::vector<uint32_t> reference = Pixels();

    // Positions in one buffer, colours as four floats in another, both after 2 vertices of padding.
    struct Position {
        float x, y, z, rhw;
    };
    struct FloatColor {
        float r, g, b, a;
    };
    // Each stream has eleven entries: two padding vertices at -100, far off the 16 by 16 target,
    // then the nine triangle vertices at 2 to 10. The draws must therefore start at vertex 2 to
    // reach the triangles.
    std::vector<Position> positions(11, Position{-100, -100, 0, 1});
    std::vector<FloatColor> colors(11);
    for (int i = 0; i < 9; ++i) {
        positions[i + 2] = Position{kTriangles[i].x, kTriangles[i].y, kTriangles[i].z, 1};
        D3DCOLOR c = kTriangles[i].diffuse;
        // Each 8-bit channel becomes channel / 255, so 0xFFFF0000 gives r 1, g 0, b 0. Alpha is
        // written as 1.0, which matches the 0xFF alpha of every entry in kTriangles.
        colors[i + 2] = FloatColor{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1.0f};
    }
    IDirect3DVertexBuffer9* vb0 = Buffer(positions.data(), (UINT)(positions.size() * sizeof positions[0]));
    IDirect3DVertexBuffer9* vb1 = Buffer(colors.data(), (UINT)(colors.size() * sizeof colors[0]));
    // Holds the same bytes as kTriangles, read through the FVF-equivalent declaration with a
    // stride of 20.
    IDirect3DVertexBuffer9* interleaved = Buffer(kTriangles, sizeof kTriangles);
    struct Case {
        const char* name;
        std::vector<D3DVERTEXELEMENT9> elements;
        bool twoStreams;
    };
    const Case cases[] = {
        {"the FVF's layout", {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                              {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, kEnd}, false},
        {"colours on stream 1 as floats", {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                           {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0}, kEnd}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DVertexDeclaration9* d = Make(c.elements);
        ASSERT_EQ(D3D_OK, m_Device->SetVertexDeclaration(d));
        // Both streams are read at the same vertex numbers.
        Clear();
        if (c.twoStreams) {
            // Each stream's stride is its own element size, 16 bytes for both buffers here, so
            // vertex n is read from byte n*16 of each buffer.
            m_Device->SetStreamSource(0, vb0, 0, sizeof positions[0]);
            m_Device->SetStreamSource(1, vb1, 0, sizeof colors[0]);
            ASSERT_EQ(D3D_OK, m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 3));
        } else {
            m_Device->SetStreamSource(0, interleaved, 0, sizeof kTriangles[0]);
            ASSERT_EQ(D3D_OK, m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3));
        }
        EXPECT_EQ(reference, Pixels());
        // Indexed, from the same streams.
        Clear();
        IDirect3DIndexBuffer9* ib = nullptr;
        // Nine 16-bit indices, 0 to 8, at two bytes each.
        ASSERT_EQ(D3D_OK, m_Device->CreateIndexBuffer(9 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr));
        uint16_t* idx;
        ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0);
        for (int i = 0; i < 9; ++i) idx[i] = (uint16_t)i;
        ib->Unlock();
        m_Device->SetIndices(ib);
        // In the two-stream case BaseVertexIndex 2 adds the padding to every index, so index 0
        // reads vertex 2. MinIndex 0 and NumVertices 9 bound the vertices used, and the draw
        // covers 3 triangles from index 0.
        ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.twoStreams ? 2 : 0, 0, 9, 0, 3));
        EXPECT_EQ(reference, Pixels());
        m_Device->SetIndices(nullptr);
        ib->Release();
        // Too few vertices in stream 1 for the draw: refused.
        if (c.twoStreams) {
            // Starting stream 1 at vertex 8 leaves 3 colour vertices (11 - 8), but the draw reads
            // vertices 2 to 10, so the device must refuse it.
            m_Device->SetStreamSource(1, vb1, 8 * sizeof colors[0], sizeof colors[0]);
            EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 3));
            // With stream 1 unset the declaration still names that stream, so the same draw is
            // refused.
            m_Device->SetStreamSource(1, nullptr, 0, 0);
            EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 3));
        }
        m_Device->SetVertexDeclaration(nullptr);
        d->Release();
    }
    // A declaration that reads streams 1 and 2 only: stream 0 may stay unset.
    {
        // Only streams 1 and 2 are named, so a null stream 0 must not block the draw. Clearing
        // stream 2 afterwards must block it.
        IDirect3DVertexDeclaration9* d = Make({{1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                               {2, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0}, kEnd});
        ASSERT_EQ(D3D_OK, m_Device->SetVertexDeclaration(d));
        m_Device->SetStreamSource(0, nullptr, 0, 0);
        m_Device->SetStreamSource(1, vb0, 0, sizeof positions[0]);
        m_Device->SetStreamSource(2, vb1, 0, sizeof colors[0]);
        Clear();
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 3));
        EXPECT_EQ(reference, Pixels());
        m_Device->SetStreamSource(2, nullptr, 0, 0);
        EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 3));  // colours missing
        m_Device->SetStreamSource(1, nullptr, 0, 0);
        m_Device->SetVertexDeclaration(nullptr);
        d->Release();
    }
    // GetStreamSource gives back what stream 1 holds.
    m_Device->SetStreamSource(1, vb1, 16, 16);
    IDirect3DVertexBuffer9* got = nullptr;
    UINT offset = 0, stride = 0;
    // The offset of 16 and stride of 16 set just before amount to one FloatColor. GetStreamSource
    // must return exactly these values, plus the buffer with an added reference that is released
    // below.
    EXPECT_EQ(D3D_OK, m_Device->GetStreamSource(1, &got, &offset, &stride));
    EXPECT_EQ(vb1, got);
    EXPECT_EQ(16u, offset);
    EXPECT_EQ(16u, stride);
    if (got) got->Release();
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    m_Device->SetStreamSource(1, nullptr, 0, 0);
    D3DCAPS9 caps;
    m_Device->GetDeviceCaps(&caps);
    // This caps value is what puts stream 8 out of range in the refusal test.
    EXPECT_EQ(8u, caps.MaxStreams);
    vb0->Release();
    vb1->Release();
    interleaved->Release();
}

// ProcessVertices must transform a range of vertices into a pre-transformed buffer just as the
// vertex stage would. It writes screen x and y, z / w and 1 / w, copies colour and texture
// coordinates, and leaves slots outside the range untouched. Redrawing its output as XYZRHW must
// match drawing the sources.
TEST_F(TransformTest, ProcessVerticesWritesWhatTheVertexStageDrawsAsPreTransformedVertices) {
    struct InVertex {
        float x, y, z;
        D3DCOLOR diffuse;
        float u, v;
    };
    struct OutVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u, v;
    };
    const DWORD inFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, outFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    const InVertex in[4] = {{-1, 1, 4, 0xFFFF0000, 0, 0.25f}, {2, 1, 5, 0xFF00FF00, 1, 0.5f},
                            {2, -1, 6, 0xFF0000FF, 1, 1}, {-1, -1.5f, 3, 0xFFFFFFFF, 0.75f, 1}};
    // With lighting off, the diffuse colour passes through unchanged and can be compared exactly.
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetFVF(inFvf);
    IDirect3DVertexBuffer9* src = nullptr;
    IDirect3DVertexBuffer9* dst = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(sizeof in, 0, inFvf, D3DPOOL_MANAGED, &src, nullptr));
    // The destination has six slots. The first ProcessVertices call fills slots 2 to 4 from
    // sources 1 to 3, leaving slots 0, 1 and 5 as created.
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(6 * sizeof(OutVertex), 0, outFvf, D3DPOOL_MANAGED, &dst, nullptr));
    void* p;
    src->Lock(0, 0, &p, 0);
    std::memcpy(p, in, sizeof in);
    src->Unlock();
    m_Device->SetStreamSource(0, src, 0, sizeof in[0]);
    // Vertices 1..3 into places 2..4 of the destination.
    ASSERT_EQ(D3D_OK, m_Device->ProcessVertices(1, 2, 3, dst, nullptr, 0));
    OutVertex out[6];
    dst->Lock(0, 0, &p, 0);
    std::memcpy(out, p, sizeof out);
    dst->Unlock();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Source vertex i + 1 lands in destination slot i + 2, because the call read from source
        // index 1 and wrote from destination index 2.
        const InVertex& v = in[i + 1];
        const OutVertex& o = out[i + 2];
        float sx, sy;
        // The expected screen coordinates come from the fixture's Project for the same point.
        Project(v.x, v.y, v.z, &sx, &sy);
        EXPECT_NEAR(sx, o.x, 1e-3f);
        EXPECT_NEAR(sy, o.y, 1e-3f);
        // z / w of the projection, 1 / w with w = z.
        EXPECT_NEAR((v.z * m_Projection._33 + m_Projection._43) / v.z, o.z, 1e-5f);
        // For example, the source with z = 5 must give o.z = (5 * _33 + _43) / 5 and o.rhw = 1 / 5
        // = 0.2.
        EXPECT_NEAR(1.0f / v.z, o.rhw, 1e-6f);
        // Colour and both texture coordinates are copied bit for bit, hence the exact comparisons.
        EXPECT_EQ(v.diffuse, o.diffuse);
        EXPECT_EQ(v.u, o.u);
        EXPECT_EQ(v.v, o.v);
    }
    // This relies on the newly created destination reading as zeros, so 0 in slots 0 and 5 means
    // neither slot was written.
    EXPECT_EQ(0.0f, out[0].x);  // what lies outside the range is left alone
    EXPECT_EQ(0.0f, out[5].x);

    // The processed vertices draw what the vertex stage draws from the originals.
    m_Device->SetStreamSource(0, src, 0, sizeof in[0]);
    // Four vertices as a fan give 2 triangles, 0-1-2 and 0-2-3.
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2));
    const std::vector<uint32_t> reference = Pixels();
    // All four sources now go to slots 0 to 3, overwriting the earlier partial run, so the fan can
    // be redrawn from slot 0.
    ASSERT_EQ(D3D_OK, m_Device->ProcessVertices(0, 0, 4, dst, nullptr, 0));
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The layout switches to the pre-transformed FVF so that dst is read as screen-space vertices
    // and not transformed again.
    m_Device->SetFVF(outFvf);
    m_Device->SetStreamSource(0, dst, 0, sizeof(OutVertex));
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2));
    EXPECT_EQ(reference, Pixels());

    // Refused: no destination, a destination that is not pre-transformed, a range beyond it,
    // pre-transformed sources.
    m_Device->SetFVF(inFvf);
    m_Device->SetStreamSource(0, src, 0, sizeof in[0]);
    // The refusals are, in order: a null destination; src, whose FVF is XYZ and not XYZRHW;
    // destination index 4 plus 3 vertices, which needs 7 slots of 6; and source index 2 plus 3,
    // which needs 5 of the 4 sources.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->ProcessVertices(0, 0, 1, nullptr, nullptr, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->ProcessVertices(0, 0, 1, src, nullptr, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->ProcessVertices(0, 4, 3, dst, nullptr, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->ProcessVertices(2, 0, 3, dst, nullptr, 0));  // only 4 sources
    m_Device->SetFVF(outFvf);
    m_Device->SetStreamSource(0, dst, 0, sizeof(OutVertex));
    // With outFvf current the sources are themselves pre-transformed, so processing them is
    // refused even into a valid destination.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->ProcessVertices(0, 0, 1, dst, nullptr, 0));
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    src->Release();
    dst->Release();
}

// With clipping on, a vertex outside the frustum is written in projection space (x, y, z, w)
// instead of screen space; with clipping off it is projected like any other vertex. A texture
// component the source lacks keeps the destination's old value.
TEST_F(TransformTest, ProcessVerticesKeepsProjectionSpaceOutsideTheFrustumAndLeavesExtraComponents) {
    struct InVertex {
        float x, y, z;
        float u, v;
    };
    struct OutVertex {
        float x, y, z, rhw;
        float t[3];  // three components where the source has two
    };
    const DWORD inFvf = D3DFVF_XYZ | D3DFVF_TEX1;
    const DWORD outFvf = D3DFVF_XYZRHW | D3DFVF_TEX1 | (1u << 16);  // D3DFVF_TEXCOORDSIZE3(0)
    const InVertex in[2] = {{1, 1, 4, 0.25f, 0.5f}, {20, 0, 4, 0.75f, 1.0f}};  // the second far right of the view
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetFVF(inFvf);
    IDirect3DVertexBuffer9* src = nullptr;
    IDirect3DVertexBuffer9* dst = nullptr;
    IDirect3DVertexBuffer9* noFvf = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(sizeof in, 0, inFvf, D3DPOOL_MANAGED, &src, nullptr));
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(2 * sizeof(OutVertex), 0, outFvf, D3DPOOL_MANAGED, &dst, nullptr));
    // A buffer created with FVF 0 gives ProcessVertices no output layout, so it is refused after
    // the loop.
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(2 * sizeof(OutVertex), 0, 0, D3DPOOL_MANAGED, &noFvf, nullptr));
    void* p;
    src->Lock(0, 0, &p, 0);
    std::memcpy(p, in, sizeof in);
    src->Unlock();
    m_Device->SetStreamSource(0, src, 0, sizeof in[0]);
    for (BOOL clipping : {TRUE, FALSE}) {
        SCOPED_TRACE(clipping ? "clipping" : "no clipping");
        OutVertex out[2];
        // Before each pass every slot is filled with the sentinel 7 in all three texture
        // components, so a t[2] that still reads 7 was not written.
        for (OutVertex& o : out) o = OutVertex{0, 0, 0, 0, {7, 7, 7}};
        dst->Lock(0, 0, &p, 0);
        std::memcpy(p, out, sizeof out);
        dst->Unlock();
        // The D3DRS_CLIPPING render state decides which of the two outputs the second vertex gets.
        m_Device->SetRenderState(D3DRS_CLIPPING, clipping);
        ASSERT_EQ(D3D_OK, m_Device->ProcessVertices(0, 0, 2, dst, nullptr, 0));
        dst->Lock(0, 0, &p, 0);
        std::memcpy(out, p, sizeof out);
        dst->Unlock();
        float sx, sy;
        Project(1, 1, 4, &sx, &sy);
        EXPECT_NEAR(sx, out[0].x, 1e-3f);  // inside: on screen
        // rhw is 1 / w, and w equals the source z of 4, so rhw is 0.25.
        EXPECT_NEAR(0.25f, out[0].rhw, 1e-6f);
        if (clipping) {
            // Outside: x, y, z, w of projection space.
            EXPECT_NEAR(20 * m_Projection._11, out[1].x, 1e-4f);
            EXPECT_NEAR(0.0f, out[1].y, 1e-6f);
            EXPECT_NEAR(4 * m_Projection._33 + m_Projection._43, out[1].z, 1e-4f);
            EXPECT_NEAR(4.0f, out[1].rhw, 1e-6f);
        } else {
            // The looser 1e-2 tolerance allows for the larger magnitude of this off-screen x.
            Project(20, 0, 4, &sx, &sy);
            EXPECT_NEAR(sx, out[1].x, 1e-2f);
            EXPECT_NEAR(0.25f, out[1].rhw, 1e-6f);
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(in[i].u, out[i].t[0]);
            EXPECT_EQ(in[i].v, out[i].t[1]);
            EXPECT_EQ(7.0f, out[i].t[2]) << "the component the source lacks is left alone";
        }
    }
    // The buffer created with FVF 0 is refused as a destination.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->ProcessVertices(0, 0, 1, noFvf, nullptr, 0));  // a buffer without an FVF
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    src->Release();
    dst->Release();
    noFvf->Release();
}

}  // namespace
