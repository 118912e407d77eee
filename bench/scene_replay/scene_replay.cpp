// Replays the reference scene through the Direct3D 9 device and reports the median
// frame time: scene_replay <scene dir> [frame0.png]
// Frame times are the thread's processor time (one core), so that other work on a
// shared machine does not count; on an idle machine they equal wall-clock time.
#include <SDL.h>
#include <SDL_image.h>
#include <d3d9.h>
#include <d3d9_test_hooks.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};

struct Quad {
    int texture;
    int blend;  // 0 SRCALPHA/INVSRCALPHA, 1 SRCALPHA/ONE
    Vertex v[4];
};

struct Scene {
    int width = 0, height = 0;
    std::vector<std::string> textureFiles;
    std::vector<std::vector<Quad>> frames;
};

bool ReadScene(const std::string& dir, Scene* scene) {
    std::ifstream in(dir + "/frames.txt");
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        if (!(s >> word) || word[0] == '#') continue;
        if (word == "scene") {
            s >> scene->width >> scene->height;
        } else if (word == "texture") {
            size_t index;
            std::string file;
            s >> index >> file;
            if (scene->textureFiles.size() <= index) scene->textureFiles.resize(index + 1);
            scene->textureFiles[index] = file;
        } else if (word == "frame") {
            scene->frames.emplace_back();
        } else if (word == "quad" && !scene->frames.empty()) {
            Quad q{};
            s >> q.texture >> q.blend;
            for (Vertex& v : q.v) {
                std::string color;
                s >> v.x >> v.y >> v.u >> v.v >> color;
                v.diffuse = (D3DCOLOR)std::stoul(color, nullptr, 16);
                v.z = 0.0f;
                v.rhw = 1.0f;
            }
            if (!s) return false;
            scene->frames.back().push_back(q);
        }
    }
    return scene->width > 0 && !scene->frames.empty();
}

IDirect3DTexture9* LoadTexture(IDirect3DDevice9* device, const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return nullptr;
    IDirect3DTexture9* texture = nullptr;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(device->CreateTexture(argb->w, argb->h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)) &&
        SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < argb->h; ++y)
            std::copy_n(reinterpret_cast<const uint32_t*>(static_cast<const char*>(argb->pixels) + y * argb->pitch),
                        argb->w, reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch));
        texture->UnlockRect(0);
    }
    SDL_FreeSurface(argb);
    return texture;
}

// Area of a quad inside the screen (Sutherland-Hodgman against the four sides).
double ClippedArea(const Quad& q, double w, double h) {
    std::vector<std::pair<double, double>> poly;
    for (const Vertex& v : q.v) poly.emplace_back(v.x, v.y);
    auto clip = [&](auto inside, auto cross) {
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            auto a = poly[i], b = poly[(i + 1) % poly.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cross(a, b));
        }
        poly = out;
    };
    auto lerpX = [](std::pair<double, double> a, std::pair<double, double> b, double x) {
        double t = (x - a.first) / (b.first - a.first);
        return std::make_pair(x, a.second + t * (b.second - a.second));
    };
    auto lerpY = [](std::pair<double, double> a, std::pair<double, double> b, double y) {
        double t = (y - a.second) / (b.second - a.second);
        return std::make_pair(a.first + t * (b.first - a.first), y);
    };
    const double x0 = -0.5, y0 = -0.5, x1 = w - 0.5, y1 = h - 0.5;
    clip([&](auto p) { return p.first >= x0; }, [&](auto a, auto b) { return lerpX(a, b, x0); });
    clip([&](auto p) { return p.first <= x1; }, [&](auto a, auto b) { return lerpX(a, b, x1); });
    clip([&](auto p) { return p.second >= y0; }, [&](auto a, auto b) { return lerpY(a, b, y0); });
    clip([&](auto p) { return p.second <= y1; }, [&](auto a, auto b) { return lerpY(a, b, y1); });
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        auto a = poly[i], b = poly[(i + 1) % poly.size()];
        area += a.first * b.second - b.first * a.second;
    }
    return std::abs(area) / 2;
}

// One frame as the README says: clear, then per quad the sprite states and a fan of two.
void DrawFrame(IDirect3DDevice9* device, const std::vector<Quad>& quads, const std::vector<IDirect3DTexture9*>& textures) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    device->BeginScene();
    for (const Quad& q : quads) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, q.blend == 1 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
        device->SetTexture(0, textures[q.texture]);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q.v, sizeof(Vertex));
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

bool SavePng(IDirect3DDevice9* device, const char* path) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!d3d9_hooks::ReadRenderTarget(device, &pixels, &w, &h)) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    bool ok = s && IMG_SavePNG(s, path) == 0;
    if (s) SDL_FreeSurface(s);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scene_replay <scene dir> [frame0.png]\n");
        return 2;
    }
    const std::string dir = argv[1];
    Scene scene;
    if (!ReadScene(dir, &scene)) {
        std::fprintf(stderr, "cannot read %s/frames.txt\n", dir.c_str());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = (UINT)scene.width;
    pp.BackBufferHeight = (UINT)scene.height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device))) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    std::vector<IDirect3DTexture9*> textures;
    for (const std::string& file : scene.textureFiles) {
        textures.push_back(LoadTexture(device, dir + "/" + file));
        if (!textures.back()) {
            std::fprintf(stderr, "cannot load %s\n", file.c_str());
            return 1;
        }
    }

    if (argc > 2) {
        DrawFrame(device, scene.frames[0], textures);
        if (!SavePng(device, argv[2])) std::fprintf(stderr, "cannot write %s\n", argv[2]);
    }

    double pixelsPerPass = 0;
    for (const auto& frame : scene.frames)
        for (const Quad& q : frame) pixelsPerPass += ClippedArea(q, scene.width, scene.height);

    using Clock = std::chrono::steady_clock;
    auto cpuMs = [] {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
    };
    for (const auto& frame : scene.frames) DrawFrame(device, frame, textures);  // warm-up
    std::vector<double> ms;
    auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(4)) {
        for (const auto& frame : scene.frames) {
            double t0 = cpuMs();
            DrawFrame(device, frame, textures);
            ms.push_back(cpuMs() - t0);
        }
    }
    std::sort(ms.begin(), ms.end());
    double median = ms[ms.size() / 2];
    double pixelsPerFrame = pixelsPerPass / scene.frames.size();
    std::printf("ms_per_frame=%.3f mpix_per_s=%.1f\n", median, pixelsPerFrame / (median * 1000.0));

    for (IDirect3DTexture9* t : textures) t->Release();
    device->Release();
    d3d->Release();
    IMG_Quit();
    return 0;
}
