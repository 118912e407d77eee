// Small X files made by the tests: a binary token writer, MSZIP compression
// of a binary body, and loading from bytes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <d3dx9.h>

namespace xtest {

// Builds the body of a binary X file token by token (little-endian).
class BinaryWriter {
public:
    explicit BinaryWriter(bool doubles = false);
    BinaryWriter& Name(const std::string& name);
    // A string followed by its semicolon.
    BinaryWriter& String(const std::string& text);
    BinaryWriter& Ints(const std::vector<uint32_t>& values);
    BinaryWriter& Floats(const std::vector<double>& values);
    BinaryWriter& Open();
    BinaryWriter& Close();
    BinaryWriter& Guid();
    BinaryWriter& Token(uint16_t token);
    BinaryWriter& Dword(uint32_t value);
    // The header ("xof 0303bin 0032" or "... 0064") and the body.
    std::string File() const;
    const std::string& Body() const { return m_Body; }

private:
    bool m_bDoubles;
    std::string m_Body;
};

// The binary body as an MSZIP file ("xof 0303bzip0032"): blocks of at most
// blockSize plain bytes, each compressed with the output before it as dictionary.
std::string Compress(const std::string& binaryBody, size_t blockSize);

// A loaded mesh with its materials, released with the object.
struct Loaded {
    HRESULT hr = E_FAIL;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD numMaterials = 0;
    ~Loaded();
    const D3DXMATERIAL* Material(DWORD i) const;
    std::vector<DWORD> Indices() const;
    std::vector<D3DXATTRIBUTERANGE> Table() const;
    std::vector<uint8_t> VertexBytes() const;
};

// D3DXLoadMeshFromXInMemory with D3DXMESH_MANAGED on the device.
void Load(IDirect3DDevice9* device, const std::string& file, Loaded* out);

// Writes bytes to a file; false when it cannot be written.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace xtest
