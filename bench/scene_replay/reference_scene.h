// The reference scene of ../shared/bench/scene: its file (frames of textured quads) and
// how a frame is drawn through the Direct3D 9 device. Shared by the scene benchmark and
// the tests that replay it.
#pragma once

#include <d3d9.h>

#include <functional>
#include <string>
#include <vector>

namespace reference_scene {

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

// The options both device benchmarks take, removed from the arguments (the rest keep
// their places): --threads N (0: one per core, as the game runs), --frames N (0: as many
// as fit the benchmark's time), --vectors 512|256|0 (the widest span loops allowed).
// They take effect for devices made afterwards.
struct Options {
    int threads = 0;
    int frames = 0;
    int vectors = 512;
};
Options TakeOptions(int* argc, char** argv);

// Now in ms for timing a frame: with one drawing thread its processor time (other work on a
// shared machine does not count), with more the wall clock (measure on an idle machine).
double FrameClockMs(int threads);
// The median time of drawFrame(frame) for frame 0, 1, ...: options.frames frames, or as many
// as fit four seconds.
double MedianFrameMs(const Options& options, const std::function<void(int frame)>& drawFrame);

// A windowed device whose frames are drawn in memory and shown nowhere (X8R8G8B8, D24S8,
// no waiting for the display); null on failure.
IDirect3DDevice9* CreateMemoryDevice(IDirect3D9* d3d, int width, int height);
// Reads <dir>/frames.txt; false when it is missing or malformed.
bool ReadScene(const std::string& dir, Scene* scene);
// Loads a picture of the scene into a managed A8R8G8B8 texture; null on failure.
IDirect3DTexture9* LoadTexture(IDirect3DDevice9* device, const std::string& path);
// Writes the device's back buffer as a PNG file; false when that fails.
bool SavePng(IDirect3DDevice9* device, const char* path);
// Clears, draws the quads in order and presents.
void DrawFrame(IDirect3DDevice9* device, const std::vector<Quad>& quads, const std::vector<IDirect3DTexture9*>& textures);

}  // namespace reference_scene
