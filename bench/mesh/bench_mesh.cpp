// Draws a mesh lit (a directional light with specular highlights and a point
// light) and textured, turning, at 800x600, one DrawSubset per material, and
// prints the median frame time and triangles per second:
//   bench_mesh FILE.x [frame.png]    an X file, its textures read beside it
//   bench_mesh --sphere [frame.png]  a 10,000-triangle sphere made in code, two subsets
//   bench_mesh --viewer FILE.x       the mesh viewer's frame: its lights, sampler states,
//                                    camera and view (the text and picking are not drawn)
//   bench_mesh --animated FILE.x     an animated X file as the viewer plays it: the
//                                    controller advanced 1/60 s, the frames posed and the
//                                    skins skinned in software, then drawn; also prints the
//                                    median of the animating and skinning part alone;
//                                    with --blend the device skins it instead (indexed
//                                    vertex blending, a matrix palette per bone combination)
// --threads N draws with N threads (default: one per core, as the game runs); with one,
// frame times are the thread's processor time (other work on a shared machine does not
// count), with more the wall clock. --frames N draws exactly N frames (for profilers).
#include <SDL.h>
#include <SDL_image.h>
#include <d3d9_test_hooks.h>
#include <d3dx9.h>

#include "AnimatedModel.h"
#include "reference_scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kSlices = 100, kStacks = 50;  // 2 * 100 * 50 = 10,000 triangles

struct SphereVertex {
    D3DXVECTOR3 position, normal;
    float u, v;
};

// A sphere of radius 1, wound clockwise seen from outside; the upper half is
// subset 0, the lower half subset 1.
HRESULT MakeSphere(IDirect3DDevice9* device, ID3DXMesh** mesh) {
    const DWORD vertexCount = (kStacks + 1) * (kSlices + 1), faceCount = 2 * kStacks * kSlices;
    HRESULT hr = D3DXCreateMeshFVF(faceCount, vertexCount, D3DXMESH_MANAGED,
                                   D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device, mesh);
    if (FAILED(hr)) return hr;
    SphereVertex* v = nullptr;
    (*mesh)->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    const float pi = 3.14159265f;
    for (int i = 0; i <= kStacks; ++i)
        for (int j = 0; j <= kSlices; ++j) {
            float phi = pi * i / kStacks, theta = 2 * pi * j / kSlices;
            D3DXVECTOR3 p(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            *v++ = SphereVertex{p, p, 4.0f * j / kSlices, 2.0f * i / kStacks};
        }
    (*mesh)->UnlockVertexBuffer();
    WORD* index = nullptr;
    DWORD* attribute = nullptr;
    (*mesh)->LockIndexBuffer(0, reinterpret_cast<void**>(&index));
    (*mesh)->LockAttributeBuffer(0, &attribute);
    for (int i = 0; i < kStacks; ++i)
        for (int j = 0; j < kSlices; ++j) {
            WORD a = static_cast<WORD>(i * (kSlices + 1) + j), b = static_cast<WORD>(a + 1);
            WORD c = static_cast<WORD>(a + kSlices + 1), d = static_cast<WORD>(c + 1);
            const WORD six[6] = {a, b, c, b, d, c};
            std::memcpy(index, six, sizeof(six));
            index += 6;
            *attribute++ = i < kStacks / 2 ? 0 : 1;
            *attribute++ = i < kStacks / 2 ? 0 : 1;
        }
    (*mesh)->UnlockAttributeBuffer();
    (*mesh)->UnlockIndexBuffer();
    return D3D_OK;
}

IDirect3DTexture9* MakeChecker(IDirect3DDevice9* device, D3DCOLOR a, D3DCOLOR b) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT r;
    texture->LockRect(0, &r, nullptr, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) static_cast<uint32_t*>(r.pBits)[y * r.Pitch / 4 + x] = ((x / 32 + y / 32) % 2) ? a : b;
    texture->UnlockRect(0);
    return texture;
}

struct Scene {
    ID3DXMesh* mesh = nullptr;
    std::vector<D3DMATERIAL9> materials;
    std::vector<IDirect3DTexture9*> textures;
};

bool LoadFile(IDirect3DDevice9* device, const std::string& path, Scene* scene) {
    ID3DXBuffer* buffer = nullptr;
    DWORD count = 0;
    HRESULT hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, device, nullptr, &buffer, nullptr, &count,
                                    &scene->mesh);
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s: cannot load (0x%08lx)\n", path.c_str(), static_cast<unsigned long>(hr));
        return false;
    }
    std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
    const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(buffer->GetBufferPointer());
    int loaded = 0;
    for (DWORD i = 0; i < count; ++i) {
        D3DMATERIAL9 material = m[i].MatD3D;
        material.Ambient = material.Diffuse;
        scene->materials.push_back(material);
        IDirect3DTexture9* texture = nullptr;
        if (m[i].pTextureFilename &&
            SUCCEEDED(D3DXCreateTextureFromFileA(device, (folder + "/" + m[i].pTextureFilename).c_str(), &texture)))
            ++loaded;
        scene->textures.push_back(texture);
    }
    buffer->Release();
    std::printf("%s: %lu triangles, %lu vertices, %lu materials, %d textures\n", path.c_str(),
                static_cast<unsigned long>(scene->mesh->GetNumFaces()),
                static_cast<unsigned long>(scene->mesh->GetNumVertices()), static_cast<unsigned long>(count), loaded);
    return true;
}

bool MakeSphereScene(IDirect3DDevice9* device, Scene* scene) {
    if (FAILED(MakeSphere(device, &scene->mesh))) return false;
    D3DMATERIAL9 white{{1, 1, 1, 1}, {1, 1, 1, 1}, {0.6f, 0.6f, 0.6f, 1}, {0, 0, 0, 0}, 20.0f};
    scene->materials = {white, white};
    scene->textures = {MakeChecker(device, 0xFFE0C080u, 0xFF406080u), MakeChecker(device, 0xFF80E0C0u, 0xFF603040u)};
    // The attribute table, as D3DX meshes keep it: subset 0 the upper half, subset 1 the lower.
    std::printf("sphere: %lu triangles, %lu vertices, 2 subsets\n", static_cast<unsigned long>(scene->mesh->GetNumFaces()),
                static_cast<unsigned long>(scene->mesh->GetNumVertices()));
    return true;
}

// Releases what the scene holds (whatever part of it was made), the device and Direct3D.
void ReleaseAll(Scene* scene, IDirect3DDevice9* device, IDirect3D9* d3d) {
    if (device) {
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
    }
    for (IDirect3DTexture9* t : scene->textures)
        if (t) t->Release();
    scene->textures.clear();
    if (scene->mesh) scene->mesh->Release();
    scene->mesh = nullptr;
    if (device) device->Release();
    if (d3d) d3d->Release();
}

// The lights and states of the bench's own frame.
void SetBenchLights(IDirect3DDevice9* device, float radius) {
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.8f, 0.8f, 0.75f, 1};
    sun.Specular = {1, 1, 1, 1};
    sun.Ambient = {0.25f, 0.25f, 0.3f, 1};
    sun.Direction = {-1, -1, 1};
    D3DLIGHT9 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {0.5f, 0.2f, 0.1f, 1};
    lamp.Position = {2 * radius, 0, -radius};
    lamp.Range = 10 * radius;
    lamp.Attenuation0 = 1;
    device->SetLight(0, &sun);
    device->SetLight(1, &lamp);
}

// The mesh viewer's key and fill lights and the states it draws a mesh with.
void SetViewerLights(IDirect3DDevice9* device) {
    D3DLIGHT9 key{};
    key.Type = D3DLIGHT_DIRECTIONAL;
    key.Direction = {0.6f, -0.8f, 0.5f};
    key.Ambient = {0.25f, 0.25f, 0.3f, 1};
    key.Diffuse = {1.0f, 0.95f, 0.85f, 1};
    key.Specular = {0.6f, 0.6f, 0.6f, 1};
    D3DLIGHT9 fill{};
    fill.Type = D3DLIGHT_DIRECTIONAL;
    fill.Direction = {-0.7f, 0.3f, 0.4f};
    fill.Ambient = {0, 0, 0, 1};
    fill.Diffuse = {0.3f, 0.35f, 0.5f, 1};
    device->SetLight(0, &key);
    device->SetLight(1, &fill);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

// The animated file in the viewer's frame, turning slowly, 60 frames a second of animation.
int RunAnimated(IDirect3DDevice9* device, const char* path, const char* png, int threads, int fixedFrames,
                bool deviceBlending) {
    AnimatedModel model;
    HRESULT hr = model.Load(device, path, deviceBlending);
    if (FAILED(hr) || !model.IsAnimated()) {
        std::fprintf(stderr, "%s: %s (0x%08lx)\n", path, FAILED(hr) ? "cannot load" : "no animation sets",
                     static_cast<unsigned long>(hr));
        return 1;
    }
    std::printf("%s: %lu triangles, %lu vertices, %lu bones, %u animation sets, skinned by %s\n", path,
                static_cast<unsigned long>(model.GetNumFaces()), static_cast<unsigned long>(model.GetNumVertices()),
                static_cast<unsigned long>(model.GetNumBones()), model.GetNumSets(),
                deviceBlending ? "the device (indexed vertex blending)" : "UpdateSkinnedMesh");
    D3DXVECTOR3 centre;
    float radius = 1;
    model.GetBoundingSphere(&centre, &radius);
    if (!(radius > 0)) radius = 1;
    const float fov = 0.7853982f, distance = radius / std::sin(fov / 2) * 1.15f;
    D3DXVECTOR3 eye(0, 0, -distance), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, fov, static_cast<float>(kWidth) / kHeight,
                               std::max(distance - 2 * radius, distance * 0.01f), distance + 2 * radius);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    SetViewerLights(device);
    device->LightEnable(0, TRUE);
    device->LightEnable(1, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);

    double animateMs = 0;
    auto drawFrame = [&](int frame) {
        double t0 = reference_scene::FrameClockMs(threads);
        model.Advance(1.0 / 60.0);
        animateMs = reference_scene::FrameClockMs(threads) - t0;
        D3DXMATRIX centring, turn, world;
        D3DXMatrixTranslation(&centring, -centre.x, -centre.y, -centre.z);
        D3DXMatrixRotationYawPitchRoll(&turn, -0.5236f + frame * 0.005f, -0.3491f, 0);
        D3DXMatrixMultiply(&world, &centring, &turn);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101020, 1.0f, 0);
        device->BeginScene();
        model.Draw(device, world);
        device->EndScene();
    };
    if (png) {
        drawFrame(20);
        if (!reference_scene::SavePng(device, png)) std::fprintf(stderr, "cannot write %s\n", png);
    }
    for (int i = 0; i < 10; ++i) drawFrame(i);  // warm-up
    std::vector<double> ms, animate;
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    for (int frame = 0; fixedFrames ? frame < fixedFrames : Clock::now() - start < std::chrono::seconds(4); ++frame) {
        double t0 = reference_scene::FrameClockMs(threads);
        drawFrame(frame);
        ms.push_back(reference_scene::FrameClockMs(threads) - t0);
        animate.push_back(animateMs);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(animate.begin(), animate.end());
    double median = ms[ms.size() / 2];
    std::printf("ms_per_frame=%.3f animate_and_skin_ms=%.3f triangles_per_s=%.0f\n", median,
                animate[animate.size() / 2], model.GetNumFaces() / (median / 1000.0));
    model.Release();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const reference_scene::Options options = reference_scene::TakeOptions(&argc, argv);
    // --viewer FILE.x: the viewer's frame of that file.
    const bool viewer = argc > 2 && std::string(argv[1]) == "--viewer";
    const bool animated = argc > 2 && std::string(argv[1]) == "--animated";
    if (viewer || animated) {
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    // --blend (after --animated FILE.x): the device's indexed vertex blending.
    bool deviceBlending = false;
    for (int i = 1; animated && i < argc; ++i)
        if (std::string(argv[i]) == "--blend") {
            deviceBlending = true;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    const int threads = options.threads, fixedFrames = options.frames;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--viewer|--animated [--blend]] FILE.x|--sphere [frame.png] [--threads N] [--frames N]\n",
                     argv[0]);
        return 2;
    }
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = reference_scene::CreateMemoryDevice(d3d, kWidth, kHeight);
    Scene scene;
    if (!device) {
        std::fprintf(stderr, "no device\n");
        ReleaseAll(&scene, device, d3d);
        return 1;
    }
    if (animated) {
        int result = RunAnimated(device, argv[1], argc > 2 ? argv[2] : nullptr, threads, fixedFrames, deviceBlending);
        ReleaseAll(&scene, device, d3d);
        return result;
    }
    bool ok = std::string(argv[1]) == "--sphere" ? MakeSphereScene(device, &scene) : LoadFile(device, argv[1], &scene);
    if (!ok) {
        ReleaseAll(&scene, device, d3d);
        return 1;
    }

    // The camera frames the mesh's bounding sphere, whatever its size.
    void* vertices = nullptr;
    D3DXVECTOR3 centre;
    float radius = 1;
    scene.mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices);
    D3DXComputeBoundingSphere(static_cast<D3DXVECTOR3*>(vertices), scene.mesh->GetNumVertices(),
                              scene.mesh->GetNumBytesPerVertex(), &centre, &radius);
    scene.mesh->UnlockVertexBuffer();
    if (!(radius > 0)) radius = 1;
    const float fov = 0.7853982f, distance = radius / std::sin(fov / 2) * (viewer ? 1.15f : 1.1f);
    D3DXVECTOR3 eye(0, 0, -distance), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, fov, static_cast<float>(kWidth) / kHeight,
                               std::max(distance - 2 * radius, distance * 0.01f), distance + 2 * radius);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    if (viewer)
        SetViewerLights(device);
    else
        SetBenchLights(device, radius);
    device->LightEnable(0, TRUE);
    device->LightEnable(1, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);

    auto drawFrame = [&](int frame) {
        D3DXMATRIX centring, turn, world;
        D3DXMatrixTranslation(&centring, -centre.x, -centre.y, -centre.z);
        // The viewer's first view: a three-quarter view from above, turning.
        if (viewer)
            D3DXMatrixRotationYawPitchRoll(&turn, -0.5236f + frame * 0.02f, -0.3491f, 0);
        else
            D3DXMatrixRotationYawPitchRoll(&turn, frame * 0.02f, 0.3f, 0);
        D3DXMatrixMultiply(&world, &centring, &turn);
        device->SetTransform(D3DTS_WORLD, &world);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101020, 1.0f, 0);
        device->BeginScene();
        for (DWORD i = 0; i < scene.materials.size(); ++i) {
            device->SetMaterial(&scene.materials[i]);
            device->SetTexture(0, scene.textures[i]);
            scene.mesh->DrawSubset(i);
        }
        device->EndScene();
    };
    if (argc > 2) {
        drawFrame(20);
        if (!reference_scene::SavePng(device, argv[2])) std::fprintf(stderr, "cannot write %s\n", argv[2]);
    }
    for (int i = 0; i < 10; ++i) drawFrame(i);  // warm-up
    const double median = reference_scene::MedianFrameMs(options, drawFrame);
    std::printf("ms_per_frame=%.3f triangles_per_s=%.0f\n", median, scene.mesh->GetNumFaces() / (median / 1000.0));

    ReleaseAll(&scene, device, d3d);
    return 0;
}
