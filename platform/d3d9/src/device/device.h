// IDirect3DDevice9: the back and depth buffers in memory, the state blocks, scene
// and present, device loss, and drawing through the rasterizer.
//
// What enters: the program's calls (states, resources, draws). What leaves: each draw as
// screen-space vertices with the states it is drawn with, handed to the rasterizer now or
// through the scene's draw queue; untransformed vertices first pass the vertex stage.
// device.cpp (lifetime, loss, present), device_setters.cpp, device_resources.cpp and
// device_draw.cpp hold its parts.
#pragma once

#include <d3d9.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "buffer.h"
#include "declaration.h"
#include "device_states.h"
#include "surface.h"
#include "frame_stats.h"
#include "threads/draw_queue.h"
#include "raster/raster.h"
#include "raster/stage_path.h"
#include "texture.h"
#include "cube_texture.h"
#include "vertex/vertex_stage.h"
#include "threads/workers.h"

namespace d3d9impl {

// The present parameters as the device uses them: sizes and formats filled in.
// Returns D3D_OK or the error that creation and reset report for these parameters.
HRESULT ResolvePresentParameters(const D3DPRESENT_PARAMETERS& in, HWND focusWindow, D3DPRESENT_PARAMETERS* out);

class Device final : public ComObject<IDirect3DDevice9> {
public:
    // Takes a reference on the Direct3D object; the parameters must be resolved.
    static HRESULT Create(IDirect3D9* parent, HWND focusWindow, DWORD behaviour, const D3DPRESENT_PARAMETERS& params,
                          Device** device);

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** vertexBuffer,
                               HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                            UINT stride) override;
    HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData, UINT* offsetInBytes,
                            UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** indexData) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indexData, D3DFORMAT indexDataFormat, const void* vertexStreamZeroData,
                                   UINT vertexStreamZeroStride) override;
    // Surfaces, render targets, copies, scissor and clip planes: device_targets.cpp.
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                               HANDLE* sharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD multisampleQuality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget) override;
    HRESULT GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** renderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* newZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** zStencilSurface) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override;
    HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* sourceSurface, const RECT* sourceRect, IDirect3DSurface9* destSurface,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    HRESULT UpdateSurface(IDirect3DSurface9* sourceSurface, const RECT* sourceRect,
                          IDirect3DSurface9* destinationSurface, const POINT* destPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* sourceTexture, IDirect3DBaseTexture9* destinationTexture) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    // Vertex declarations, streams 1-7 and ProcessVertices: device_declarations.cpp.
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT ProcessVertices(UINT srcStartIndex, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer9* destBuffer,
                            IDirect3DVertexDeclaration9* vertexDecl, DWORD flags) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** cubeTexture, HANDLE* sharedHandle) override;

    // For the test interface: the buffers as they are now.
    const D3DPRESENT_PARAMETERS& Parameters() const { return m_Params; }
    // What is queued is drawn first.
    const std::vector<uint32_t>& ColorBuffer() {
        m_Queue->Flush();
        return m_BackBuffer->Storage();
    }
    const std::vector<uint32_t>& DepthBuffer() {
        static const std::vector<uint32_t> none;
        m_Queue->Flush();
        return m_AutoDepth ? m_AutoDepth->Storage() : none;
    }

private:
    enum class Loss { None, Lost, NotReset };
    struct LightSlot {
        D3DLIGHT9 light;
        bool set;
        bool enabled;
    };
    static constexpr int kTransformCount = 512;  // D3DTS_WORLDMATRIX(255) is 511

    // One draw call, whatever its source: vertices at `vertices` (vertexLimit of them
    // readable), optional indices, and the range of vertices the primitives may use.
    struct DrawCall {
        D3DPRIMITIVETYPE type;
        UINT primitiveCount;
        const uint8_t* vertices;
        UINT stride;
        uint64_t vertexLimit;  // vertices readable from `vertices`
        int64_t baseVertex;    // what index 0 names
        const uint8_t* indices;  // null: vertices in order from the base
        bool index32;
        UINT firstVertex;  // the range [base + firstVertex, base + firstVertex + vertexCount)
        UINT vertexCount;
    };
    static constexpr UINT kMaxPrimitives = 0xFFFFF;
    static constexpr size_t kMaxActiveLights = 8;
    HRESULT Draw(const DrawCall& call);
    // The draw with its vertices read as the given FVF.
    HRESULT DrawFvf(const DrawCall& call, DWORD fvf);
    // A draw through a declaration that no FVF describes: its vertices gathered first.
    HRESULT DrawDeclared(const DrawCall& call);
    // Where each stream's vertices are for a draw (stream 0 as the call reads it).
    void StreamViews(const DrawCall& call, StreamView views[kMaxStreams]) const;
    void ReleaseMoreStreams();
    // One XYZRHW vertex as the rasterizer takes it (white, no specular, stage 0's coordinates).
    static RasterVertex PretransformedVertex(const uint8_t* src, const VertexFormat& format);
    HRESULT DrawPretransformed(const DrawCall& call, const VertexFormat& format);
    HRESULT DrawUntransformed(const DrawCall& call, const VertexFormat& format);
    // Points and lines (device_primitives.cpp): points become screen-aligned squares of two
    // triangles each, lines go to the rasterizer as lists of two ends.
    HRESULT DrawPointsAndLines(const DrawCall& call, const VertexFormat& format);
    // Transforms and lights the draw's vertices in the vertex stage.
    // usedOnly: of an indexed draw, only the vertices that its indices name.
    void TransformVertices(const DrawCall& call, const VertexFormat& format, bool pointSizes, bool usedOnly = false);
    // Clips and projects triangles begin .. end - 1 of an untransformed draw (processed by
    // the vertex stage) and appends what is left of them to *out.
    void EmitTriangles(const DrawCall& call, UINT begin, UINT end, std::vector<RasterVertex>* out);
    // Marks in m_UsedVertices the vertices that an indexed triangle draw names; [*begin, *end)
    // the run they lie in.
    void MarkUsedVertices(const DrawCall& call, UINT* begin, UINT* end);
    // Triangles under D3DFILL_POINT or D3DFILL_WIREFRAME: their corners or edges, for the
    // triangles that culling keeps. Returns the primitive type they are now drawn as.
    D3DPRIMITIVETYPE FillModePrimitives(D3DPRIMITIVETYPE type, std::vector<RasterVertex>* vertices);
    // The render states for what the device drew itself from points or triangle edges: no culling.
    RasterStates UnculledStates();
    RasterStates States();
    void PrepareStageDraw();
    // Draws the vertices now or queues them (taking them over: see DrawQueue::Add).
    // found: DrawQueue::Find of a triangle list, when it is known (taken over with the vertices).
    void Rasterize(D3DPRIMITIVETYPE type, std::vector<RasterVertex>* vertices, const RasterStates& states,
                   DrawQueue::Found* found = nullptr);
    static constexpr int kBandsPerThread = DrawQueue::kBandsPerThread;
    // Draws with fewer vertices than this transform them on the calling thread.
    static constexpr UINT kSplitVertices = 256;
    // Draws with fewer triangles than this clip and project them on the calling thread.
    static constexpr UINT kSplitTriangles = 512;
    // Stream 0 and the indices unset (ReleaseStreams), or stream 0 alone (UnsetStream).
    void ReleaseStreams();
    void UnsetStream();

    Device() = default;
    ~Device() override;

    HRESULT AllocateBuffers(const D3DPRESENT_PARAMETERS& params);
    void RestoreDefaults();
    void UnbindTextures();
    bool WindowInFront() const;
    bool LostNow() const;
    HWND PresentWindow(HWND overrideWindow) const;
    void WaitForRefresh(HWND window);
    RenderTarget Target();
    // The render target and depth surface (device_targets.cpp): made for the present
    // parameters, bound, and the checks that drawing and Reset make of them.
    HRESULT CreateSwapBuffers(const D3DPRESENT_PARAMETERS& params);
    void ReleaseTargets();
    void BindDefaultTargets();
    bool DepthCoversTarget() const;
    bool ResetAllowed() const;
    RECT ScissorClip(RECT clip) const;
    static constexpr DWORD kMaxUserClipPlanes = 6;

    IDirect3D9* m_Parent = nullptr;
    HWND m_FocusWindow = nullptr;
    DWORD m_Behaviour = 0;
    D3DPRESENT_PARAMETERS m_Params{};
    Surface* m_BackBuffer = nullptr;    // the device's own reference
    Surface* m_AutoDepth = nullptr;     // the device's own reference; null without one
    Surface* m_RenderTarget = nullptr;  // bound (held)
    Surface* m_DepthStencil = nullptr;  // bound (held), or null
    // What was last presented, for GetFrontBufferData: copied at Present while a surface
    // that can take it lives; otherwise the back buffer until it is next written.
    std::vector<uint32_t> m_FrontBuffer;
    bool m_FrontCopied = true;
    uint64_t m_PresentedChanges = 0;
    std::shared_ptr<std::atomic<long>> m_FrontReaders = std::make_shared<std::atomic<long>>(0);
    RECT m_Scissor{};
    float m_ClipPlanes[kMaxUserClipPlanes][4] = {};
    std::shared_ptr<std::atomic<long>> m_DefaultPool = std::make_shared<std::atomic<long>>(0);
    D3DVIEWPORT9 m_Viewport{};
    DeviceStates m_States{};
    Texture* m_Textures[kStageCount] = {};
    CubeTexture* m_Cubes[kStageCount] = {};  // a stage holds a 2D texture or a cube texture, not both
    DWORD m_Fvf = 0;
    std::vector<D3DMATRIX> m_Transforms;
    D3DMATERIAL9 m_Material{};
    std::map<DWORD, LightSlot> m_Lights;  // by index; any index may be set
    VertexBuffer* m_Stream = nullptr;
    UINT m_StreamOffset = 0;
    UINT m_StreamStride = 0;
    IndexBuffer* m_IndexBuffer = nullptr;
    struct StreamSlot {
        VertexBuffer* buffer;  // held
        UINT offset, stride;
    };
    StreamSlot m_MoreStreams[kMaxStreams] = {};  // streams 1-7 (stream 0 is m_Stream)
    VertexDeclaration* m_Declaration = nullptr;  // set by SetVertexDeclaration (held); null after SetFVF
    VertexDeclaration* m_FvfDeclaration = nullptr;  // what GetVertexDeclaration gives for m_FvfDeclared
    DWORD m_FvfDeclared = 0;
    std::vector<uint8_t> m_Gathered;  // vertices of a declaration, in its FVF layout
    bool m_InScene = false;
    Loss m_Loss = Loss::None;
    int m_ForcedLostChecks = 0;
    std::vector<RasterVertex> m_Vertices;  // decoded vertices, kept to avoid allocating per draw
    std::vector<RasterVertex> m_Triangles;  // triangles as a list, three vertices each
    std::vector<uint8_t> m_UsedVertices;    // see MarkUsedVertices
    std::vector<std::vector<RasterVertex>> m_PartTriangles;  // a draw's triangles, emitted in runs
    std::vector<DrawQueue::Found> m_PartFound;                // and what each run's thread found of it
    std::vector<RasterVertex> m_Primitives;  // points as squares, lines or triangle edges
    std::vector<float> m_PointSizes;         // of the decoded pre-transformed vertices
    DWORD m_UnculledRender[kRenderStateCount] = {};
    VertexStage m_VertexStage;
    // The stage path's share of the draw under way (see NeedsStagePath), when it takes it.
    bool m_StagedDraw = false;
    StageDraw m_StageDraw{};
    std::unique_ptr<Workers> m_Workers;
    std::shared_ptr<DrawQueue> m_Queue;  // textures made here hold it weakly, to draw it before they change
    std::chrono::steady_clock::time_point m_NextRefresh{};  // the earliest time of the next frame
    FrameStats m_FrameStats;  // printed when the device goes, with HK_FRAME_STATS=1
};

}  // namespace d3d9impl
