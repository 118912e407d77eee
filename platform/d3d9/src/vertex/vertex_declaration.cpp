// Vertex declarations and the FVF layouts that match them.
#include "vertex_declaration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9impl {
namespace {

// Floats an element type holds, or that it is read as.
int Components(BYTE type) {
    // The default of 4 covers FLOAT4, D3DCOLOR, UBYTE4, UBYTE4N, SHORT4, SHORT4N, USHORT4N and
    // FLOAT16_4, and also any unknown type. DeclarationGather::Begin relies on this to size
    // texture coordinate sets, so a D3DCOLOR set becomes four floats.
    switch (type) {
        case D3DDECLTYPE_FLOAT1: return 1;
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_FLOAT16_2: return 2;
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_UDEC3:
        case D3DDECLTYPE_DEC3N: return 3;
        default: return 4;
    }
}

// Decodes an IEEE half with a sign in bit 15, a 5-bit exponent and a 10-bit mantissa. A normal
// value is (1024 + mantissa) * 2^(exponent - 25); for example, 0x4000 has exponent 16 and mantissa
// 0, giving 1024 * 2^-9 = 2.0. Exponent 0 gives the subnormal mantissa * 2^-24.
float HalfToFloat(uint16_t h) {
    int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float v;
    if (exponent == 0) v = std::ldexp((float)mantissa, -24);
    else if (exponent == 31) v = mantissa ? NAN : INFINITY;
    else v = std::ldexp((float)(mantissa | 0x400), exponent - 25);
    // The sign is applied last, so negative zero and negative infinity keep their sign.
    return (h & 0x8000) ? -v : v;
}

// An element read as four floats; the missing ones are 0, 0, 0, 1 as the documentation gives.
void ReadFloats(BYTE type, const uint8_t* p, float out[4]) {
    // Set before the switch, so components a type lacks, and every component of an unknown type,
    // read as (0, 0, 0, 1).
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    // Reads through memcpy because element offsets are only multiples of 4, and a 2-byte field can
    // sit anywhere in the vertex.
    auto i16 = [p](int k) {
        int16_t v;
        std::memcpy(&v, p + 2 * k, 2);
        return v;
    };
    auto u16 = [p](int k) {
        uint16_t v;
        std::memcpy(&v, p + 2 * k, 2);
        return v;
    };
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_FLOAT4: std::memcpy(out, p, 4 * (size_t)Components(type)); break;
        // The DWORD holds alpha in its top byte. For example, 0x80FF0000 reads as (1, 0, 0,
        // 128/255).
        case D3DDECLTYPE_D3DCOLOR: {  // ARGB, read as (R, G, B, A)
            uint32_t c;
            std::memcpy(&c, p, 4);
            out[0] = ((c >> 16) & 0xFF) / 255.0f;
            out[1] = ((c >> 8) & 0xFF) / 255.0f;
            out[2] = (c & 0xFF) / 255.0f;
            out[3] = (c >> 24) / 255.0f;
            break;
        }
        // Not normalised: a byte of 200 reads as 200.0, as blend indices need.
        case D3DDECLTYPE_UBYTE4:
            for (int k = 0; k < 4; ++k) out[k] = p[k];
            break;
        case D3DDECLTYPE_UBYTE4N:
            for (int k = 0; k < 4; ++k) out[k] = p[k] / 255.0f;
            break;
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT4:
            for (int k = 0; k < Components(type); ++k) out[k] = i16(k);
            break;
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_SHORT4N:
            // Dividing by 32767 maps -32768 to about -1.00003, which the max clamps to -1.
            for (int k = 0; k < Components(type); ++k) out[k] = std::max(-1.0f, i16(k) / 32767.0f);
            break;
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_USHORT4N:
            for (int k = 0; k < Components(type); ++k) out[k] = u16(k) / 65535.0f;
            break;
        case D3DDECLTYPE_UDEC3: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            // Three unsigned 10-bit fields from bits 0, 10 and 20. The top two bits are ignored
            // and the fourth component stays 1.
            for (int k = 0; k < 3; ++k) out[k] = (float)((v >> (10 * k)) & 0x3FF);
            break;
        }
        case D3DDECLTYPE_DEC3N: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            for (int k = 0; k < 3; ++k) {
                int s = (int)((v >> (10 * k)) & 0x3FF);
                // Sign-extends the 10-bit field: 0x3FF becomes -1 and 0x200 becomes -512. The
                // clamp below turns -512/511 into -1.
                if (s & 0x200) s -= 0x400;
                out[k] = std::max(-1.0f, s / 511.0f);
            }
            break;
        }
        case D3DDECLTYPE_FLOAT16_2:
        case D3DDECLTYPE_FLOAT16_4:
            for (int k = 0; k < Components(type); ++k) out[k] = HalfToFloat(u16(k));
            break;
        default: break;
    }
}

// Saturates and rounds to nearest: NaN and values of 0 or less give 0, 1 or more gives 255, and
// 0.5 gives 128.
uint32_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return (uint32_t)(v * 255.0f + 0.5f);
}

// Returns the first match in list order. After ReadDeclaration has accepted a list, there is at
// most one match.
const D3DVERTEXELEMENT9* Find(const std::vector<D3DVERTEXELEMENT9>& elements, BYTE usage, BYTE index) {
    for (const D3DVERTEXELEMENT9& e : elements)
        if (e.Usage == usage && e.UsageIndex == index) return &e;
    return nullptr;
}

}  // namespace

// Unknown types take 0 bytes; both offset accumulation in DeclarationFromFvf and the bounds check
// in Fits add this size.
UINT ElementSize(BYTE type) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_D3DCOLOR:
        case D3DDECLTYPE_UBYTE4:
        case D3DDECLTYPE_UBYTE4N:
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_UDEC3:
        case D3DDECLTYPE_DEC3N:
        case D3DDECLTYPE_FLOAT16_2: return 4;
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_SHORT4:
        case D3DDECLTYPE_SHORT4N:
        case D3DDECLTYPE_USHORT4N:
        case D3DDECLTYPE_FLOAT16_4: return 8;
        case D3DDECLTYPE_FLOAT3: return 12;
        case D3DDECLTYPE_FLOAT4: return 16;
        default: return 0;
    }
}

bool ReadDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out) {
    out->clear();
    // Checks at most MAXD3DDECLLENGTH + 1 entries, so the last one checked can only be the closing
    // D3DDECL_END().
    for (UINT i = 0; i < MAXD3DDECLLENGTH + 1; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        // The end marker is identified by stream 0xFF and type UNUSED, and it is not copied to
        // out.
        if (e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED) return true;
        if (e.Stream >= kMaxStreams || e.Type >= D3DDECLTYPE_UNUSED || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
            e.Usage > D3DDECLUSAGE_SAMPLE || e.Offset % 4 != 0)
            return false;
        // Duplicates are refused even across different streams, so each usage and index names a
        // single element.
        for (const D3DVERTEXELEMENT9& seen : *out)
            if (seen.Usage == e.Usage && seen.UsageIndex == e.UsageIndex) return false;
        out->push_back(e);
    }
    return false;  // no end
}

bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out) {
    out->clear();
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        out->push_back(D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = (WORD)(offset + ElementSize(type));
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    // Every element goes in stream 0, at an offset that grows by each element's size in FVF order.
    if (position == D3DFVF_XYZRHW) {
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    } else if (position == D3DFVF_XYZW) {
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
    } else if (position >= D3DFVF_XYZ && position <= D3DFVF_XYZB5 && position % 2 == 0) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // In d3d9.h each XYZBn lies 2n above XYZRHW, so XYZB3 gives (XYZB3 - XYZRHW) / 2 = 3.
        int betas = position == D3DFVF_XYZ ? 0 : (int)(position - D3DFVF_XYZRHW) / 2;  // XYZB1 .. XYZB5
        const DWORD last = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
        // When the last beta holds indices it is not a weight. For example, XYZB4 with
        // LASTBETA_UBYTE4 gives three weights as FLOAT3 followed by UBYTE4 indices, and XYZB1 with
        // either flag gives indices alone.
        int weights = betas > 0 && last ? betas - 1 : betas;
        // Depends on FLOAT1..FLOAT4 being consecutive type values.
        if (weights > 0) add((BYTE)(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (betas > 0 && last)
            add(last == D3DFVF_LASTBETA_UBYTE4 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0);
    } else {
        return false;
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8) return false;
    // Two bits per set from bit 16: 0 is two floats, 1 three, 2 four and 3 one. A set whose bits
    // are 1 therefore gets FLOAT3.
    static const BYTE kSetType[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
    for (UINT i = 0; i < sets; ++i) add(kSetType[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, (BYTE)i);
    // Because the list is closed here, FvfFromDeclaration compares against elements.size() + 1.
    out->push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    return true;
}

DWORD FvfFromDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements) {
    // The FVF whose layout lists the same elements in the same places, if one does.
    if (elements.empty()) return 0;
    DWORD fvf = 0;
    const D3DVERTEXELEMENT9& first = elements[0];
    size_t i = 1;
    // Each step consumes elements only when they are next in FVF order, and i marks the first one
    // not yet matched.
    if (first.Usage == D3DDECLUSAGE_POSITIONT && first.UsageIndex == 0 && first.Type == D3DDECLTYPE_FLOAT4) {
        fvf = D3DFVF_XYZRHW;
    } else if (first.Usage == D3DDECLUSAGE_POSITION && first.UsageIndex == 0 && first.Type == D3DDECLTYPE_FLOAT4) {
        fvf = D3DFVF_XYZW;
    } else if (first.Usage == D3DDECLUSAGE_POSITION && first.UsageIndex == 0 && first.Type == D3DDECLTYPE_FLOAT3) {
        fvf = D3DFVF_XYZ;
        int betas = 0;
        // FLOAT1..FLOAT4 weights give 1..4 betas, since FLOAT1 is the lowest type value.
        if (i < elements.size() && elements[i].Usage == D3DDECLUSAGE_BLENDWEIGHT && elements[i].UsageIndex == 0 &&
            elements[i].Type <= D3DDECLTYPE_FLOAT4)
            betas = elements[i++].Type - D3DDECLTYPE_FLOAT1 + 1;
        // The indices count as one more beta: FLOAT3 weights followed by UBYTE4 indices give XYZB4
        // with LASTBETA_UBYTE4.
        if (i < elements.size() && elements[i].Usage == D3DDECLUSAGE_BLENDINDICES && elements[i].UsageIndex == 0) {
            if (elements[i].Type == D3DDECLTYPE_UBYTE4) fvf |= D3DFVF_LASTBETA_UBYTE4;
            else if (elements[i].Type == D3DDECLTYPE_D3DCOLOR) fvf |= D3DFVF_LASTBETA_D3DCOLOR;
            else return 0;
            ++betas;
            ++i;
        }
        if (betas > 5) return 0;
        // The inverse of the mapping in DeclarationFromFvf: XYZRHW + 2n is XYZBn.
        fvf = (fvf & ~D3DFVF_POSITION_MASK) | (betas == 0 ? D3DFVF_XYZ : (DWORD)(D3DFVF_XYZRHW + 2 * betas));
    } else {
        return 0;
    }
    // An optional element is taken only with the exact usage, index and type. Otherwise it stays
    // unconsumed, and the check after the texture sets refuses the list.
    auto take = [&](BYTE usage, BYTE index, BYTE type, DWORD flag) {
        if (i < elements.size() && elements[i].Usage == usage && elements[i].UsageIndex == index &&
            elements[i].Type == type) {
            fvf |= flag;
            ++i;
        }
    };
    take(D3DDECLUSAGE_NORMAL, 0, D3DDECLTYPE_FLOAT3, D3DFVF_NORMAL);
    take(D3DDECLUSAGE_PSIZE, 0, D3DDECLTYPE_FLOAT1, D3DFVF_PSIZE);
    take(D3DDECLUSAGE_COLOR, 0, D3DDECLTYPE_D3DCOLOR, D3DFVF_DIFFUSE);
    take(D3DDECLUSAGE_COLOR, 1, D3DDECLTYPE_D3DCOLOR, D3DFVF_SPECULAR);
    DWORD sets = 0;
    // Sets must follow in index order from 0. kFormat reverses kSetType in DeclarationFromFvf,
    // taking type FLOAT1..FLOAT4 to bits 3, 0, 1, 2.
    for (; i < elements.size() && elements[i].Usage == D3DDECLUSAGE_TEXCOORD && elements[i].UsageIndex == sets; ++i) {
        static const DWORD kFormat[4] = {3, 0, 1, 2};  // FLOAT1 .. FLOAT4 as the FVF's two bits
        // sets == 8 here would be a ninth set.
        if (elements[i].Type > D3DDECLTYPE_FLOAT4 || sets == 8) return 0;
        fvf |= kFormat[elements[i].Type] << (16 + 2 * sets);
        ++sets;
    }
    if (i != elements.size()) return 0;  // something left that no FVF has, or out of order
    fvf |= sets << D3DFVF_TEXCOUNT_SHIFT;
    // The same places: the FVF's own layout must be these elements exactly.
    std::vector<D3DVERTEXELEMENT9> layout;
    // The order walk ignores stream, offset and method. For example, a normal at offset 16 after a
    // FLOAT3 position passes the walk, but it differs from the rebuilt layout's offset of 12 and
    // gives 0.
    if (!DeclarationFromFvf(fvf, &layout) || layout.size() != elements.size() + 1) return 0;
    for (size_t k = 0; k < elements.size(); ++k)
        if (std::memcmp(&layout[k], &elements[k], sizeof elements[k]) != 0) return 0;
    return fvf;
}

// Lays out an FVF vertex in FVF order, whatever the elements' order or streams. Each Copy records
// the source element and its destination offset, `at`.
bool DeclarationGather::Begin(const std::vector<D3DVERTEXELEMENT9>& elements) {
    m_Copies.clear();
    m_Fvf = 0;
    UINT at = 0;
    // POSITIONT takes precedence over POSITION when both are present.
    const D3DVERTEXELEMENT9* position = Find(elements, D3DDECLUSAGE_POSITIONT, 0);
    if (position) {
        m_Fvf = D3DFVF_XYZRHW;
    } else {
        position = Find(elements, D3DDECLUSAGE_POSITION, 0);
        if (!position) return false;
        m_Fvf = D3DFVF_XYZ;
    }
    // Only three floats are kept for POSITION, so a FLOAT4 position's w is dropped.
    const int positionFloats = m_Fvf == D3DFVF_XYZRHW ? 4 : 3;
    m_Copies.push_back(Copy{*position, at, positionFloats, Kind::Floats});
    at += 4 * positionFloats;
    if (const D3DVERTEXELEMENT9* e = Find(elements, D3DDECLUSAGE_NORMAL, 0)) {
        m_Fvf |= D3DFVF_NORMAL;
        m_Copies.push_back(Copy{*e, at, 3, Kind::Floats});
        at += 12;
    }
    if (const D3DVERTEXELEMENT9* e = Find(elements, D3DDECLUSAGE_PSIZE, 0)) {
        m_Fvf |= D3DFVF_PSIZE;
        m_Copies.push_back(Copy{*e, at, 1, Kind::Floats});
        at += 4;
    }
    if (const D3DVERTEXELEMENT9* e = Find(elements, D3DDECLUSAGE_COLOR, 0)) {
        m_Fvf |= D3DFVF_DIFFUSE;
        // Colours are converted to a packed ARGB DWORD in Gather, so components is unused for
        // them.
        m_Copies.push_back(Copy{*e, at, 0, Kind::Color});
        at += 4;
    }
    if (const D3DVERTEXELEMENT9* e = Find(elements, D3DDECLUSAGE_COLOR, 1)) {
        m_Fvf |= D3DFVF_SPECULAR;
        m_Copies.push_back(Copy{*e, at, 0, Kind::Color});
        at += 4;
    }
    // Texture coordinates 0 .. the highest index given; a set not given reads (0, 0).
    int sets = 0;
    // sets is one past the highest index present among 0..7. For example, with only TEXCOORD2
    // given it is 3, and sets 0 and 1 read as two zero floats.
    for (int k = 0; k < 8; ++k)
        if (Find(elements, D3DDECLUSAGE_TEXCOORD, (BYTE)k)) sets = k + 1;
    // Indexed by float count; index 0 is never used. A three-float set gives 1.
    static const DWORD kFormat[5] = {0, 3, 0, 1, 2};  // 1 .. 4 floats as the FVF's two bits
    for (int k = 0; k < sets; ++k) {
        const D3DVERTEXELEMENT9* e = Find(elements, D3DDECLUSAGE_TEXCOORD, (BYTE)k);
        int n = e ? Components(e->Type) : 2;
        m_Fvf |= kFormat[n] << (16 + 2 * k);
        // A missing set still advances `at`, but it gets no Copy and is left zero by Gather.
        if (e) m_Copies.push_back(Copy{*e, at, n, Kind::Floats});
        at += 4 * n;
    }
    m_Fvf |= (DWORD)sets << D3DFVF_TEXCOUNT_SHIFT;
    m_Size = at;
    return true;
}

bool DeclarationGather::Fits(const StreamView streams[kMaxStreams], int64_t first, UINT count) const {
    // For each copied element, the end of that element in vertex first + count - 1 must lie within
    // the stream's size. For example, with first 10, count 5, stride 32 and a FLOAT3 at offset 12,
    // the end is 14 * 32 + 12 + 12 = 472. With count 0 only the streams' presence is checked.
    if (first < 0) return false;
    for (const Copy& c : m_Copies) {
        const StreamView& s = streams[c.element.Stream];
        if (!s.data) return false;
        const uint64_t end = (uint64_t)(first + count - 1) * s.stride + c.element.Offset + ElementSize(c.element.Type);
        if (count > 0 && end > s.size) return false;
    }
    return true;
}

void DeclarationGather::Gather(const StreamView streams[kMaxStreams], int64_t first, UINT count,
                               std::vector<uint8_t>* out) const {
    // Zero-filled, so a texture set with no element reads (0, 0).
    out->assign((size_t)count * m_Size, 0);
    for (const Copy& c : m_Copies) {
        const StreamView& s = streams[c.element.Stream];
        for (UINT i = 0; i < count; ++i) {
            const uint8_t* src = s.data + (uint64_t)(first + i) * s.stride + c.element.Offset;
            uint8_t* dst = out->data() + (size_t)i * m_Size + c.to;
            // A D3DCOLOR colour already has the FVF's byte layout and is copied as is.
            if (c.kind == Kind::Color && c.element.Type == D3DDECLTYPE_D3DCOLOR) {
                std::memcpy(dst, src, 4);
                continue;
            }
            float f[4];
            ReadFloats(c.element.Type, src, f);
            if (c.kind == Kind::Color) {
                // Other types read as (r, g, b, a) and are packed as ARGB with saturation. For
                // example, a FLOAT4 of (1, 0.5, 0, 1) becomes 0xFFFF8000.
                uint32_t argb = ToByte(f[3]) << 24 | ToByte(f[0]) << 16 | ToByte(f[1]) << 8 | ToByte(f[2]);
                std::memcpy(dst, &argb, 4);
            } else {
                // Only components floats are written; for POSITIONT that is four, for POSITION
                // three.
                std::memcpy(dst, f, 4 * (size_t)c.components);
            }
        }
    }
}

}  // namespace d3d9impl
