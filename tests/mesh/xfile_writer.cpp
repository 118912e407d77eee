/*
 * Builds binary and MSZIP-compressed X files in memory and loads them through D3DX for the mesh
 * tests. BinaryWriter appends little-endian tokens to one body string; File() puts the text-free
 * binary header in front of it, and Compress() wraps a body in the bzip header and deflate blocks
 * instead. Load() hands any of these byte strings to D3DXLoadMeshFromXInMemory, and Loaded's
 * readers then copy back its index, attribute and vertex data for comparison.
 */
#include "xfile_writer.h"

#include <cstring>
#include <fstream>

#include <zlib.h>

namespace xtest {

namespace {
// Low byte first: Put16(0x1234) appends 34 12, and Put32 likewise appends four bytes from the
// lowest.
void Put16(std::string* out, uint16_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

BinaryWriter::BinaryWriter(bool doubles) : m_bDoubles(doubles) {}

BinaryWriter& BinaryWriter::Name(const std::string& name) {
    // Token 1, then a 32-bit length and the raw bytes with no terminator.
    Put16(&m_Body, 1);
    Put32(&m_Body, static_cast<uint32_t>(name.size()));
    m_Body += name;
    return *this;
}
BinaryWriter& BinaryWriter::String(const std::string& text) {
    Put16(&m_Body, 2);
    Put32(&m_Body, static_cast<uint32_t>(text.size()));
    m_Body += text;
    // Token 20 is the semicolon that ends the string.
    Put16(&m_Body, 20);
    return *this;
}
BinaryWriter& BinaryWriter::Ints(const std::vector<uint32_t>& values) {
    Put16(&m_Body, 6);
    Put32(&m_Body, static_cast<uint32_t>(values.size()));
    for (uint32_t v : values) Put32(&m_Body, v);
    return *this;
}
BinaryWriter& BinaryWriter::Floats(const std::vector<double>& values) {
    Put16(&m_Body, 7);
    Put32(&m_Body, static_cast<uint32_t>(values.size()));
    for (double v : values) {
        // Doubles are written as 8 bytes, otherwise each value is narrowed to a 4-byte float; this
        // must match the 0064 or 0032 header that File() writes.
        if (m_bDoubles) {
            char bytes[8];
            std::memcpy(bytes, &v, 8);
            m_Body.append(bytes, 8);
        } else {
            float f = static_cast<float>(v);
            char bytes[4];
            std::memcpy(bytes, &f, 4);
            m_Body.append(bytes, 4);
        }
    }
    return *this;
}
BinaryWriter& BinaryWriter::Open() { return Token(10); }
BinaryWriter& BinaryWriter::Close() { return Token(11); }
BinaryWriter& BinaryWriter::Guid() {
    Put16(&m_Body, 5);
    // Always the same 16 bytes, 0x10 through 0x1F.
    for (int i = 0; i < 16; ++i) m_Body.push_back(static_cast<char>(0x10 + i));
    return *this;
}
BinaryWriter& BinaryWriter::Token(uint16_t token) {
    Put16(&m_Body, token);
    return *this;
}
BinaryWriter& BinaryWriter::Dword(uint32_t value) {
    Put32(&m_Body, value);
    return *this;
}
std::string BinaryWriter::File() const { return std::string(m_bDoubles ? "xof 0303bin 0064" : "xof 0303bin 0032") + m_Body; }

std::string Compress(const std::string& body, size_t blockSize) {
    std::string out = "xof 0303bzip0032";
    // The size counts the plain body plus the 16-byte header: a 100-byte body gives 116.
    Put32(&out, static_cast<uint32_t>(16 + body.size()));
    for (size_t at = 0; at < body.size(); at += blockSize) {
        size_t plain = std::min(blockSize, body.size() - at);
        z_stream z;
        std::memset(&z, 0, sizeof(z));
        // Negative window bits give raw deflate with no zlib header or checksum.
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // Up to 32 KB of the plain bytes just before this block serve as the dictionary; with
        // blockSize 64, the block at 64 gets those 64 bytes and the first block gets none.
        size_t dictionary = std::min<size_t>(at, 32768);
        if (dictionary)
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + at - dictionary),
                                 static_cast<uInt>(dictionary));
        // The extra 16 bytes beyond deflateBound leave room for Z_FINISH to complete in one call.
        std::string packed(deflateBound(&z, static_cast<uLong>(plain)) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
        z.avail_in = static_cast<uInt>(plain);
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = static_cast<uInt>(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        Put16(&out, static_cast<uint16_t>(plain));
        // The packed length counts the two-byte "CK" mark that follows.
        Put16(&out, static_cast<uint16_t>(packed.size() + 2));
        out += "CK";
        out += packed;
    }
    return out;
}

Loaded::~Loaded() {
    if (mesh) mesh->Release();
    if (materials) materials->Release();
}

const D3DXMATERIAL* Loaded::Material(DWORD i) const {
    // i must be below numMaterials and materials must be loaded.
    return static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) + i;
}

std::vector<DWORD> Loaded::Indices() const {
    std::vector<DWORD> out;
    void* data = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) return out;
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
        out.push_back((mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<DWORD*>(data)[i]
                                                            : static_cast<WORD*>(data)[i]);
    mesh->UnlockIndexBuffer();
    return out;
}

std::vector<D3DXATTRIBUTERANGE> Loaded::Table() const {
    DWORD count = 0;
    // The first call only asks for the count; a count of 0 yields an empty table.
    mesh->GetAttributeTable(nullptr, &count);
    std::vector<D3DXATTRIBUTERANGE> table(count);
    if (count) mesh->GetAttributeTable(table.data(), &count);
    return table;
}

std::vector<uint8_t> Loaded::VertexBytes() const {
    std::vector<uint8_t> out;
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return out;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Number of vertices times the stride, so every vertex field is copied as raw bytes.
    out.assign(bytes, bytes + mesh->GetNumVertices() * mesh->GetNumBytesPerVertex());
    mesh->UnlockVertexBuffer();
    return out;
}

void Load(IDirect3DDevice9* device, const std::string& file, Loaded* out) {
    out->hr = D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_MANAGED, device,
                                        nullptr, &out->materials, nullptr, &out->numMaterials, &out->mesh);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

}  // namespace xtest
