// ID3DXLine: the pixels a line covers, its width, pattern, antialiasing and
// GL-style width, its begin/end pairing and the states it gives back.
#include <vector>

#include <d3dx9.h>

#include "d3dx_device.h"

namespace {

// Each test clears to this colour. Lit ignores the alpha byte, so only colour counts as lit.
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// SetUp clears to black and begins a scene, and every draw in a test happens inside it. TearDown
// ends the scene before the line is released.
class LineTest : public D3DXDeviceTest {
protected:
    void SetUp() override {
        D3DXDeviceTest::SetUp();
        ASSERT_EQ(D3D_OK, D3DXCreateLine(m_Device, &m_Line));
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        m_Device->BeginScene();
    }
    void TearDown() override {
        m_Device->EndScene();
        if (m_Line) {
            EXPECT_EQ(0u, m_Line->Release());
        }
        D3DXDeviceTest::TearDown();
    }
    // Which pixels are lit (any channel above 0).
    std::vector<bool> Lit() {
        std::vector<uint32_t> pixels = Pixels();
        std::vector<bool> lit(pixels.size());
        // The 0x00FFFFFF mask keeps the three colour bytes and drops alpha.
        for (size_t i = 0; i < pixels.size(); ++i) lit[i] = (pixels[i] & 0x00FFFFFF) != 0;
        return lit;
    }
    static int Count(const std::vector<bool>& lit) {
        int n = 0;
        for (bool b : lit) n += b;
        return n;
    }

    ID3DXLine* m_Line = nullptr;
};

TEST_F(LineTest, DefaultsAreDocumented) {
    EXPECT_EQ(1.0f, m_Line->GetWidth());
    EXPECT_EQ(0xFFFFFFFFu, m_Line->GetPattern());
    EXPECT_EQ(1.0f, m_Line->GetPatternScale());
    EXPECT_FALSE(m_Line->GetAntialias());
    EXPECT_FALSE(m_Line->GetGLLines());
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Line->SetWidth(0));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Line->SetPatternScale(-1));
    // none starts non-null, so the check after the call shows that the failed create wrote null
    // itself.
    ID3DXLine* none = reinterpret_cast<ID3DXLine*>(uintptr_t{1});
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateLine(nullptr, &none));
    EXPECT_EQ(nullptr, none);
}

TEST_F(LineTest, CoversThePixelsWhoseCentresLieInItsQuad) {
    // Pixel centres sit at integer coordinates, and a centre on a top or left edge counts. Width 3
    // about x = 30 spans 28.5 to 31.5 and takes columns 29 to 31. Width 4 about y = 40 spans 38 to
    // 42, and row 42, on the bottom edge, is left out.
    struct {
        D3DXVECTOR2 a, b;
        float width;
        int x0, y0, x1, y1;  // the covered rectangle, ends exclusive
    } cases[] = {
        {{4, 10}, {20, 10}, 1, 4, 10, 20, 11},    // one row, from the first point up to the last
        {{30, 5}, {30, 25}, 3, 29, 5, 32, 25},    // three columns about x = 30
        {{40, 40}, {60, 40}, 4, 40, 38, 60, 42},  // y from 38 to 42: centres 38..41
    };
    for (const auto& c : cases) {
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        ASSERT_EQ(D3D_OK, m_Line->SetWidth(c.width));
        D3DXVECTOR2 points[2] = {c.a, c.b};
        ASSERT_EQ(D3D_OK, m_Line->Draw(points, 2, kWhite));
        std::vector<bool> lit = Lit();
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                EXPECT_EQ(x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1, lit[y * kSize + x]) << x << "," << y;
    }
}

TEST_F(LineTest, StripTurnsCornersAndColourBlendsByAlpha) {
    D3DXVECTOR2 strip[3] = {{2, 2}, {20, 2}, {20, 20}};
    ASSERT_EQ(D3D_OK, m_Line->Draw(strip, 3, 0xFF00FF00));
    // OR-ing in 0xFF000000 compares colour only, whatever alpha was written.
    EXPECT_EQ(0xFF00FF00u, Pixel(10, 2) | 0xFF000000u);
    EXPECT_EQ(0xFF00FF00u, Pixel(20, 10) | 0xFF000000u);
    // (10, 10) lies inside the corner's L but on neither segment, so it stays black.
    EXPECT_EQ(0u, Pixel(10, 10) & 0xFFFFFF);
    // Half-transparent red over black: half red.
    D3DXVECTOR2 line[2] = {{2, 40}, {40, 40}};
    ASSERT_EQ(D3D_OK, m_Line->Draw(line, 2, 0x80FF0000));
    // Alpha 0x80 is 128/255, so red over black comes out as 255 × 128/255 ≈ 128.
    EXPECT_NEAR(128, Red(Pixel(20, 40)), 2);
    EXPECT_EQ(D3D_OK, m_Line->Draw(line, 1, kWhite));  // one point: nothing
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Line->Draw(nullptr, 2, kWhite));
}

TEST_F(LineTest, PatternDrawsTheStretchesOfItsSetBits) {
    ASSERT_EQ(D3D_OK, m_Line->SetPattern(0x0F0F0F0F));
    D3DXVECTOR2 line[2] = {{0, 8}, {32, 8}};
    ASSERT_EQ(D3D_OK, m_Line->Draw(line, 2, kWhite));
    std::vector<bool> lit = Lit();
    // Bit i of the pattern decides pixel i. 0x0F0F0F0F sets the low four bits of each byte, so
    // pixels 0–3 are lit, 4–7 dark, and so on.
    for (int x = 0; x < 32; ++x) EXPECT_EQ((x / 4) % 2 == 0, lit[8 * kSize + x]) << x;
    // A scale of 2 doubles each stretch.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    ASSERT_EQ(D3D_OK, m_Line->SetPatternScale(2));
    ASSERT_EQ(D3D_OK, m_Line->Draw(line, 2, kWhite));
    lit = Lit();
    for (int x = 0; x < 32; ++x) EXPECT_EQ((x / 8) % 2 == 0, lit[8 * kSize + x]) << x;
    // A patterned line reaching far beyond the screen keeps its phase where it is seen.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    ASSERT_EQ(D3D_OK, m_Line->SetPatternScale(1));
    D3DXVECTOR2 far[2] = {{-4e6f, 20}, {4e6f, 20}};
    ASSERT_EQ(D3D_OK, m_Line->Draw(far, 2, kWhite));
    lit = Lit();
    // 4,000,000 is a multiple of 8: x = 0 starts a lit run of four.
    for (int x = 0; x < 32; ++x) EXPECT_EQ((x / 4) % 2 == 0, lit[20 * kSize + x]) << x;
}

TEST_F(LineTest, GLLinesMeasureTheirWidthAcrossTheMinorAxis) {
    // A 45° line 3 wide: at right angles it spans 3√2 ≈ 4.2 pixels of a column, GL-style exactly 3.
    D3DXVECTOR2 diagonal[2] = {{8, 8}, {56, 56}};
    ASSERT_EQ(D3D_OK, m_Line->SetWidth(3));
    // Counts the lit pixels down one column. x = 32 is the diagonal's middle, away from both ends.
    auto column = [&](int x) {
        std::vector<bool> lit = Lit();
        int n = 0;
        for (int y = 0; y < kSize; ++y) n += lit[y * kSize + x];
        return n;
    };
    ASSERT_EQ(D3D_OK, m_Line->Draw(diagonal, 2, kWhite));
    // The check is at least 4 rather than an exact count, because which edge pixels of a slanted
    // quad have their centres inside varies along the line.
    EXPECT_GE(column(32), 4);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    ASSERT_EQ(D3D_OK, m_Line->SetGLLines(TRUE));
    ASSERT_EQ(D3D_OK, m_Line->Draw(diagonal, 2, kWhite));
    // GL style makes the column span exactly the width: 3.
    EXPECT_EQ(3, column(32));
}

TEST_F(LineTest, AntialiasedLinesFadeAtTheirEdges) {
    D3DXVECTOR2 line[2] = {{4, 20}, {60, 20}};
    ASSERT_EQ(D3D_OK, m_Line->Draw(line, 2, kWhite));
    // The count without antialiasing is the baseline; the soft fringe lights more pixels.
    int sharp = Count(Lit());
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    ASSERT_EQ(D3D_OK, m_Line->SetAntialias(TRUE));
    ASSERT_EQ(D3D_OK, m_Line->Draw(line, 2, kWhite));
    EXPECT_GT(Count(Lit()), sharp);
    EXPECT_EQ(255, Red(Pixel(30, 20)));
    // Row 19 is the fringe beside the centre row. It is only partly covered, so its red lies
    // strictly between 0 and 255.
    int edge = Red(Pixel(30, 19));
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}

TEST_F(LineTest, DrawTransformThroughAPixelProjectionMatchesDraw) {
    D3DXVECTOR2 flat[3] = {{5, 5}, {50, 12}, {30, 58}};
    ASSERT_EQ(D3D_OK, m_Line->SetWidth(2));
    ASSERT_EQ(D3D_OK, m_Line->Draw(flat, 3, kWhite));
    std::vector<uint32_t> expected = Pixels();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    D3DXMATRIX toPixels;
    // With left 0, right kSize, bottom kSize and top 0, pixel x and y map straight to clip space
    // with y flipped. The transformed points therefore land on the same pixels as the flat ones,
    // and z = 0.5 is inside the 0–1 depth range.
    D3DXMatrixOrthoOffCenterLH(&toPixels, 0, kSize, kSize, 0, 0, 1);
    D3DXVECTOR3 points[3] = {{5, 5, 0.5f}, {50, 12, 0.5f}, {30, 58, 0.5f}};
    ASSERT_EQ(D3D_OK, m_Line->DrawTransform(points, 3, &toPixels, kWhite));
    // The whole buffer must match, colour and alpha, pixel for pixel.
    EXPECT_EQ(expected, Pixels());
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Line->DrawTransform(points, 3, nullptr, kWhite));
}

TEST_F(LineTest, BeginEndPairAndTheStatesComeBack) {
    // End without a Begin is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Line->End());
    // Both states differ from what the line sets, so their restoration can be seen.
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    ASSERT_EQ(D3D_OK, m_Line->Begin());
    // Begin does not nest.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Line->Begin());
    D3DXVECTOR2 line[2] = {{4, 4}, {20, 4}};
    EXPECT_EQ(D3D_OK, m_Line->Draw(line, 2, kWhite));
    DWORD cull = 0;
    m_Device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_NONE), cull);  // still begun
    ASSERT_EQ(D3D_OK, m_Line->End());
    DWORD blend = 1;
    m_Device->GetRenderState(D3DRS_CULLMODE, &cull);
    m_Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CW), cull);
    EXPECT_EQ(static_cast<DWORD>(FALSE), blend);
    // Outside Begin/End a draw begins and ends by itself.
    EXPECT_EQ(D3D_OK, m_Line->Draw(line, 2, kWhite));
    m_Device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CW), cull);
    // A draw on its own leaves the line unbegun, so End is refused again.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Line->End());
}

}  // namespace
