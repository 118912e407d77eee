// The stencil test and its operations, as drawing applies them per pixel. The stencil
// buffer is the low byte of the packed depth buffer (depth << 8 | stencil).
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "raster_pixel.h"

namespace d3d9impl {

// The operations of one face: clockwise triangles, or counter-clockwise ones in two-sided mode.
struct StencilFace {
    DWORD func, fail, zfail, pass;
};

struct StencilState {
    bool enabled;  // STENCILENABLE with a depth buffer that has stencil bits
    bool twoSided;
    bool writes;   // some operation may change the buffer
    StencilFace cw, ccw;
    uint32_t ref, mask, writeMask;  // 8 bits each
};

inline StencilState DecodeStencil(bool hasStencil, const DWORD* rs) {
    StencilState s{};
    s.enabled = hasStencil && rs[D3DRS_STENCILENABLE] != FALSE;
    s.twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
    s.cw = StencilFace{rs[D3DRS_STENCILFUNC], rs[D3DRS_STENCILFAIL], rs[D3DRS_STENCILZFAIL], rs[D3DRS_STENCILPASS]};
    s.ccw = StencilFace{rs[D3DRS_CCW_STENCILFUNC], rs[D3DRS_CCW_STENCILFAIL], rs[D3DRS_CCW_STENCILZFAIL],
                        rs[D3DRS_CCW_STENCILPASS]};
    s.ref = rs[D3DRS_STENCILREF] & 0xFF;
    s.mask = rs[D3DRS_STENCILMASK] & 0xFF;
    s.writeMask = rs[D3DRS_STENCILWRITEMASK] & 0xFF;
    auto keeps = [](const StencilFace& f) {
        return f.fail == D3DSTENCILOP_KEEP && f.zfail == D3DSTENCILOP_KEEP && f.pass == D3DSTENCILOP_KEEP;
    };
    s.writes = s.enabled && s.writeMask != 0 && !(keeps(s.cw) && (!s.twoSided || keeps(s.ccw)));
    return s;
}

// One D3DSTENCILOP on an 8-bit stencil value.
inline uint32_t StencilOperation(DWORD op, uint32_t value, uint32_t ref) {
    switch (op) {
        case D3DSTENCILOP_ZERO: return 0;
        case D3DSTENCILOP_REPLACE: return ref;
        case D3DSTENCILOP_INCRSAT: return value < 255 ? value + 1 : 255;
        case D3DSTENCILOP_DECRSAT: return value > 0 ? value - 1 : 0;
        case D3DSTENCILOP_INVERT: return ~value & 0xFF;
        case D3DSTENCILOP_INCR: return (value + 1) & 0xFF;
        case D3DSTENCILOP_DECR: return (value - 1) & 0xFF;
        default: return value;  // D3DSTENCILOP_KEEP
    }
}

// The stencil test, then the depth test where the stencil passed; the operation that
// the outcome names is applied through the write mask, and depth written where both
// passed. True when the pixel is drawn.
inline bool StencilAndDepth(const StencilState& st, bool ccw, bool depthTest, DWORD depthFunc, bool depthWrite,
                            uint32_t z, uint32_t* depth) {
    const StencilFace& f = ccw && st.twoSided ? st.ccw : st.cw;
    const uint32_t stored = *depth, value = stored & 0xFF;
    DWORD op;
    bool drawn = false;
    if (!Compare(f.func, st.ref & st.mask, value & st.mask)) {
        op = f.fail;
    } else if (depthTest && !Compare(depthFunc, z, stored >> 8)) {
        op = f.zfail;
    } else {
        op = f.pass;
        drawn = true;
    }
    const uint32_t next = (value & ~st.writeMask) | (StencilOperation(op, value, st.ref) & st.writeMask);
    const uint32_t depthBits = drawn && depthWrite ? z << 8 : stored & 0xFFFFFF00u;
    *depth = depthBits | (next & 0xFF);
    return drawn;
}

}  // namespace d3d9impl
