// D3DX math next to the straightforward code a program would write instead:
// each pair works on the same data, so the figures compare directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include <d3dx9math.h>

namespace {

// Off-diagonal entries lie in [-2, 2] and diagonal entries in [2, 6].
D3DXMATRIX RandomMatrix(std::mt19937& random) {
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    D3DXMATRIX m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = value(random) + (i == j ? 4.0f : 0.0f);
    return m;
}

// A few matrices walked in turn, so that no result is a constant.
struct Matrices {
    std::vector<D3DXMATRIX> list;
    Matrices() {
        // A fixed seed, so every run and both members of each pair see the same 64 matrices.
        std::mt19937 random(1);
        for (int i = 0; i < 64; ++i) list.push_back(RandomMatrix(random));
    }
};

// Row by column, as written from the definition.
void PlainMultiply(D3DXMATRIX* out, const D3DXMATRIX& a, const D3DXMATRIX& b) {
    // The product goes into a local first, so `out` may be the same matrix as `a` or `b`.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    *out = r;
}

// Gauss-Jordan elimination with partial pivoting.
bool PlainInverse(D3DXMATRIX* out, const D3DXMATRIX& m) {
    // The augmented matrix [M | I]; once the left half is reduced to I, the right half holds the
    // inverse.
    float a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m.m[i][j];
            a[i][j + 4] = i == j ? 1.0f : 0.0f;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        // Picks the row at or below c with the largest magnitude in column c.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // Only an exact zero pivot is rejected; `out` is then left unchanged.
        if (a[pivot][c] == 0.0f) return false;
        for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        // Scales the pivot row to 1, then clears column c from every other row, above as well as
        // below.
        float k = 1.0f / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= k;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            float f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = a[i][j + 4];
    return true;
}

void BM_MatrixMultiply(benchmark::State& state) {
    Matrices data;
    D3DXMATRIX out;
    size_t i = 0;
    for (auto _ : state) {
        // `& 63` wraps the index over the 64 matrices, pairing each with the next and the last
        // with the first.
        D3DXMatrixMultiply(&out, &data.list[i & 63], &data.list[(i + 1) & 63]);
        benchmark::DoNotOptimize(out);
        ++i;
    }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixMultiply_Plain(benchmark::State& state) {
    Matrices data;
    D3DXMATRIX out;
    size_t i = 0;
    for (auto _ : state) {
        PlainMultiply(&out, data.list[i & 63], data.list[(i + 1) & 63]);
        benchmark::DoNotOptimize(out);
        ++i;
    }
}
BENCHMARK(BM_MatrixMultiply_Plain);

void BM_MatrixInverse(benchmark::State& state) {
    Matrices data;
    D3DXMATRIX out;
    float det = 0;
    size_t i = 0;
    for (auto _ : state) {
        // The returned pointer, null when the matrix has no inverse, is kept alive as well so the
        // call cannot be dropped; the determinant goes to `det`.
        benchmark::DoNotOptimize(D3DXMatrixInverse(&out, &det, &data.list[i & 63]));
        benchmark::DoNotOptimize(out);
        ++i;
    }
}
BENCHMARK(BM_MatrixInverse);

void BM_MatrixInverse_Plain(benchmark::State& state) {
    Matrices data;
    D3DXMATRIX out;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainInverse(&out, data.list[i & 63]));
        benchmark::DoNotOptimize(out);
        ++i;
    }
}
BENCHMARK(BM_MatrixInverse_Plain);

constexpr UINT kVectors = 10000;

std::vector<D3DXVECTOR3> RandomVectors() {
    // Seed 2, with each component in [-10, 10].
    std::mt19937 random(2);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<D3DXVECTOR3> v(kVectors);
    for (D3DXVECTOR3& p : v) p = D3DXVECTOR3(value(random), value(random), value(random));
    return v;
}

// A perspective camera's view × projection, so that w varies and is divided by.
D3DXMATRIX ViewProjection() {
    D3DXMATRIX view, projection;
    D3DXVECTOR3 eye(3, 4, -30), at(0, 0, 0), up(0, 1, 0);
    // The eye is about 30.4 units from the origin, so for points within the cube w (view depth)
    // stays between about 13 and 48, never near zero.
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 4.0f / 3.0f, 1.0f, 100.0f);
    // With row vectors, `view * projection` applies the view first.
    return view * projection;
}

void BM_TransformCoordArray(benchmark::State& state) {
    std::vector<D3DXVECTOR3> in = RandomVectors(), out(kVectors);
    D3DXMATRIX m = ViewProjection();
    for (auto _ : state) {
        // A stride of 12 bytes: the vectors are packed.
        D3DXVec3TransformCoordArray(out.data(), sizeof(D3DXVECTOR3), in.data(), sizeof(D3DXVECTOR3), &m, kVectors);
        benchmark::DoNotOptimize(out.data());
        // `ClobberMemory` makes the stores into `out` count as observed.
        benchmark::ClobberMemory();
    }
    // Counts each vector as one item, so the report gives vectors per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVectors);
}
BENCHMARK(BM_TransformCoordArray);

void BM_TransformCoordArray_Plain(benchmark::State& state) {
    std::vector<D3DXVECTOR3> in = RandomVectors(), out(kVectors);
    D3DXMATRIX m = ViewProjection();
    for (auto _ : state) {
        for (UINT i = 0; i < kVectors; ++i) {
            const D3DXVECTOR3& v = in[i];
            // The row vector (x, y, z, 1) times the matrix, then divided by w, as
            // `D3DXVec3TransformCoordArray` does per element.
            float x = v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41;
            float y = v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42;
            float z = v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43;
            float w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
            out[i] = D3DXVECTOR3(x / w, y / w, z / w);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVectors);
}
BENCHMARK(BM_TransformCoordArray_Plain);

}  // namespace

// The benchmark library supplies `main`, which parses its own flags and runs every registered
// benchmark.
BENCHMARK_MAIN();
