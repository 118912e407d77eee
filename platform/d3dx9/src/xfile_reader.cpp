// X-file reader: header, MSZIP blocks, text and binary tokens, object tree.
#include "xfile_reader.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string_view>

#include <zlib.h>

#include "d3dx9mesh.h"

namespace xfile {
namespace {

constexpr size_t kHeaderBytes = 16;
// An MSZIP block never holds more than this, and its dictionary is at most this long.
constexpr size_t kMszipWindow = 32768;

enum class Tok { End, Error, Name, String, Number, IntList, FloatList, Guid, OBrace, CBrace, Template, Other };

struct Token {
    Tok kind = Tok::End;
    std::string_view text;         // Name, String: the bytes in the body, not a copy
    double value = 0;              // Number
    const uint8_t* list = nullptr;  // IntList, FloatList: the raw little-endian values
    uint32_t count = 0;
};

class Lexer {
public:
    virtual ~Lexer() = default;
    virtual void Next(Token* token) = 0;
    // Appends the values of a list token to `out` (binary form only); false
    // when they do not fit the budget.
    virtual bool AppendList(const Token&, std::vector<double>*, Budget*) { return true; }
};

// ---- Text form --------------------------------------------------------------------
bool IsDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == '<' || c == '>' ||
           c == ';' || c == ',' || c == '"' || c == '[' || c == ']' || c == '\f' || c == '\v';
}

class TextLexer final : public Lexer {
public:
    TextLexer(const char* begin, const char* end) : m_p(begin), m_End(end) {}

    void Next(Token* t) override {
        for (;;) {
            while (m_p < m_End && IsSeparator(*m_p)) ++m_p;
            if (m_p >= m_End) {
                t->kind = Tok::End;
                return;
            }
            // Comments run to the end of the line.
            if (*m_p == '#' || (*m_p == '/' && m_p + 1 < m_End && m_p[1] == '/')) {
                while (m_p < m_End && *m_p != '\n') ++m_p;
                continue;
            }
            break;
        }
        char c = *m_p;
        if (c == '{' || c == '}') {
            t->kind = c == '{' ? Tok::OBrace : Tok::CBrace;
            ++m_p;
            return;
        }
        if (c == '<') {
            const void* close = std::memchr(m_p, '>', static_cast<size_t>(m_End - m_p));
            if (!close) {
                t->kind = Tok::Error;
                return;
            }
            m_p = static_cast<const char*>(close) + 1;
            t->kind = Tok::Guid;
            return;
        }
        if (c == '"') {
            const void* close = std::memchr(m_p + 1, '"', static_cast<size_t>(m_End - m_p - 1));
            if (!close) {
                t->kind = Tok::Error;
                return;
            }
            const char* stop = static_cast<const char*>(close);
            t->kind = Tok::String;
            t->text = std::string_view(m_p + 1, static_cast<size_t>(stop - m_p - 1));
            m_p = stop + 1;
            return;
        }
        if (c == '>') {
            t->kind = Tok::Error;
            return;
        }
        const char* start = m_p;
        while (m_p < m_End && !IsDelimiter(*m_p)) ++m_p;
        if (ParseNumber(start, m_p, &t->value)) {
            t->kind = Tok::Number;
            return;
        }
        t->text = std::string_view(start, static_cast<size_t>(m_p - start));
        t->kind = t->text == "template" ? Tok::Template : Tok::Name;
    }

private:
    static bool IsSeparator(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == ',' || c == '[' || c == ']' ||
               c == '\f' || c == '\v' || c == '\0';
    }
    static bool ParseNumber(const char* begin, const char* end, double* value) {
        if (begin < end && *begin == '+') ++begin;
        if (begin == end) return false;
        char c = *begin;
        if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
        auto [stop, ec] = std::from_chars(begin, end, *value);
        return ec == std::errc() && stop == end;
    }

    const char* m_p;
    const char* m_End;
};

// ---- Binary form --------------------------------------------------------------------
enum BinaryToken : uint16_t {
    TOKEN_NAME = 1,
    TOKEN_STRING = 2,
    TOKEN_INTEGER = 3,
    TOKEN_GUID = 5,
    TOKEN_INTEGER_LIST = 6,
    TOKEN_FLOAT_LIST = 7,
    TOKEN_OBRACE = 10,
    TOKEN_CBRACE = 11,
    TOKEN_SEMICOLON = 20,  // 12..20: parentheses, brackets, angles, dot, comma, semicolon
    TOKEN_TEMPLATE = 31,
    TOKEN_TYPE_FIRST = 40,  // 40..52: the primitive types of template members
    TOKEN_TYPE_LAST = 52,
};

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class BinaryLexer final : public Lexer {
public:
    BinaryLexer(const uint8_t* begin, const uint8_t* end, bool doubles)
        : m_p(begin), m_End(end), m_bDoubles(doubles) {}

    void Next(Token* t) override {
        if (m_p == m_End) {
            t->kind = Tok::End;
            return;
        }
        if (Left() < 2) return Fail(t);
        uint16_t token = static_cast<uint16_t>(m_p[0] | m_p[1] << 8);
        m_p += 2;
        switch (token) {
            case TOKEN_NAME:
            case TOKEN_STRING: {
                if (Left() < 4) return Fail(t);
                uint32_t count = ReadU32(m_p);
                m_p += 4;
                // A string's terminator (comma or semicolon) follows as a token of its own.
                if (count > Left()) return Fail(t);
                t->text = std::string_view(reinterpret_cast<const char*>(m_p), count);
                m_p += count;
                t->kind = token == TOKEN_NAME ? Tok::Name : Tok::String;
                return;
            }
            case TOKEN_INTEGER:
                if (Left() < 4) return Fail(t);
                t->value = ReadU32(m_p);
                m_p += 4;
                t->kind = Tok::Number;
                return;
            case TOKEN_GUID:
                if (Left() < 16) return Fail(t);
                m_p += 16;
                t->kind = Tok::Guid;
                return;
            case TOKEN_INTEGER_LIST:
            case TOKEN_FLOAT_LIST: {
                if (Left() < 4) return Fail(t);
                uint32_t count = ReadU32(m_p);
                m_p += 4;
                size_t size = token == TOKEN_INTEGER_LIST ? 4 : (m_bDoubles ? 8 : 4);
                // The count is checked against the bytes left before anything is read or allocated.
                if (count > Left() / size) return Fail(t);
                t->list = m_p;
                t->count = count;
                m_p += count * size;
                t->kind = token == TOKEN_INTEGER_LIST ? Tok::IntList : Tok::FloatList;
                return;
            }
            case TOKEN_OBRACE: t->kind = Tok::OBrace; return;
            case TOKEN_CBRACE: t->kind = Tok::CBrace; return;
            case TOKEN_TEMPLATE: t->kind = Tok::Template; return;
            default:
                if ((token > TOKEN_CBRACE && token <= TOKEN_SEMICOLON) ||
                    (token >= TOKEN_TYPE_FIRST && token <= TOKEN_TYPE_LAST)) {
                    t->kind = Tok::Other;
                    return;
                }
                return Fail(t);
        }
    }

    bool AppendList(const Token& t, std::vector<double>* out, Budget* budget) override {
        // Geometric growth: a file of many short lists costs no more than one long list.
        if (!budget->Reserve(out, out->size() + t.count)) return false;
        const uint8_t* p = t.list;
        for (uint32_t i = 0; i < t.count; ++i) {
            if (t.kind == Tok::IntList) {
                out->push_back(ReadU32(p));
                p += 4;
            } else if (m_bDoubles) {
                double d;
                std::memcpy(&d, p, 8);
                out->push_back(d);
                p += 8;
            } else {
                float f;
                std::memcpy(&f, p, 4);
                out->push_back(f);
                p += 4;
            }
        }
        return true;
    }

private:
    size_t Left() const { return static_cast<size_t>(m_End - m_p); }
    void Fail(Token* t) {
        t->kind = Tok::Error;
        m_p = m_End;
    }

    const uint8_t* m_p;
    const uint8_t* m_End;
    bool m_bDoubles;
};

// ---- Object syntax -------------------------------------------------------------------
class Parser {
public:
    Parser(Lexer* lexer, Budget* budget) : m_pLexer(lexer), m_pBudget(budget) {}

    HRESULT ParseFile(std::vector<Object>* objects) {
        Token t;
        for (;;) {
            m_pLexer->Next(&t);
            switch (t.kind) {
                case Tok::End: return D3D_OK;
                case Tok::Other: continue;
                case Tok::Template:
                    if (!SkipTemplate()) return D3DXFERR_PARSEERROR;
                    continue;
                case Tok::Name: {
                    if (!NewObject(objects, t.text)) return m_hrFailure;
                    if (!ParseObject(&objects->back(), 1)) return m_hrFailure;
                    continue;
                }
                default: return D3DXFERR_PARSEERROR;
            }
        }
    }

private:
    // A budget refusal: the load fails with E_OUTOFMEMORY, not as a syntax error.
    bool OverBudget() {
        m_hrFailure = E_OUTOFMEMORY;
        return false;
    }
    // The text's heap block, when it is too long for the string itself.
    bool ChargeText(std::string_view text) {
        return text.size() < sizeof(std::string) || m_pBudget->Charge(text.size() + 1) || OverBudget();
    }
    bool SetText(std::string* to, std::string_view text) {
        if (!ChargeText(text)) return false;
        to->assign(text);
        return true;
    }
    // Appends an object of the given type (empty for a reference).
    bool NewObject(std::vector<Object>* to, std::string_view type) {
        if (!m_pBudget->Room(to)) return OverBudget();
        to->emplace_back();
        return SetText(&to->back().type, type);
    }

    // template Name { <GUID> members [restrictions] }: skipped by its braces.
    bool SkipTemplate() {
        Token t;
        m_pLexer->Next(&t);
        if (t.kind != Tok::Name) return false;
        m_pLexer->Next(&t);
        if (t.kind != Tok::OBrace) return false;
        for (int depth = 1; depth > 0;) {
            m_pLexer->Next(&t);
            if (t.kind == Tok::End || t.kind == Tok::Error) return false;
            if (t.kind == Tok::OBrace) ++depth;
            if (t.kind == Tok::CBrace) --depth;
        }
        return true;
    }

    // After the type name: [name] [<GUID>] { [<GUID>] parts }.
    bool ParseObject(Object* object, int depth) {
        if (depth > kMaxDepth) return false;
        Token t;
        m_pLexer->Next(&t);
        if (t.kind == Tok::Name) {
            if (!SetText(&object->name, t.text)) return false;
            m_pLexer->Next(&t);
        }
        if (t.kind == Tok::Guid) m_pLexer->Next(&t);
        if (t.kind != Tok::OBrace) return false;
        for (;;) {
            m_pLexer->Next(&t);
            switch (t.kind) {
                case Tok::CBrace: return true;
                case Tok::Guid:
                case Tok::Other: continue;
                case Tok::Number:
                    if (!m_pBudget->Room(&object->numbers)) return OverBudget();
                    object->numbers.push_back(t.value);
                    continue;
                case Tok::IntList:
                case Tok::FloatList:
                    if (!m_pLexer->AppendList(t, &object->numbers, m_pBudget)) return OverBudget();
                    continue;
                case Tok::String:
                    if (!m_pBudget->Room(&object->strings) || !ChargeText(t.text)) return OverBudget();
                    object->strings.emplace_back(t.text);
                    continue;
                case Tok::OBrace:
                    if (!ParseReference(object)) return false;
                    continue;
                case Tok::Name: {
                    if (!NewObject(&object->children, t.text)) return false;
                    if (!ParseObject(&object->children.back(), depth + 1)) return false;
                    continue;
                }
                default: return false;  // end of data, a template inside an object, a broken token
            }
        }
    }

    // { name [<GUID>] } or { <GUID> }.
    // Each reference is a child of its own, charged like any object.
    bool ParseReference(Object* object) {
        if (!NewObject(&object->children, std::string_view())) return false;
        Object& reference = object->children.back();
        reference.reference = true;
        Token t;
        m_pLexer->Next(&t);
        if (t.kind == Tok::Name) {
            if (!SetText(&reference.name, t.text)) return false;
            m_pLexer->Next(&t);
        }
        if (t.kind == Tok::Guid) m_pLexer->Next(&t);
        return t.kind == Tok::CBrace;
    }

    Lexer* m_pLexer;
    Budget* m_pBudget;
    HRESULT m_hrFailure = D3DXFERR_PARSEERROR;
};

// MSZIP: after the header, the decompressed size (header included) as a DWORD,
// then blocks of { WORD uncompressed size, WORD compressed size, "CK", deflate
// data }, each inflated with the output so far (its last 32 KB) as dictionary.
HRESULT Decompress(const uint8_t* p, size_t size, Budget* budget, std::vector<uint8_t>* out) {
    if (size < 4) return D3DXFERR_BADFILE;
    uint32_t total = ReadU32(p);
    if (total < kHeaderBytes || total - kHeaderBytes > kMaxDataBytes) return D3DXFERR_BADFILE;
    const size_t expected = total - kHeaderBytes;
    // The declared size, charged and held at once: blocks never move what came before.
    if (!budget->Reserve(out, expected)) return E_OUTOFMEMORY;
    size_t at = 4;
    while (at < size) {
        if (size - at < 4) return D3DXFERR_BADFILE;
        size_t plain = p[at] | p[at + 1] << 8;
        size_t packed = p[at + 2] | p[at + 3] << 8;
        at += 4;
        if (plain == 0 || plain > kMszipWindow || packed < 2 || packed > size - at) return D3DXFERR_BADFILE;
        if (p[at] != 'C' || p[at + 1] != 'K') return D3DXFERR_BADFILE;
        // A block may not take the output past the size the file declared.
        if (plain > expected - out->size()) return D3DXFERR_BADFILE;

        z_stream z;
        std::memset(&z, 0, sizeof(z));
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return E_OUTOFMEMORY;
        size_t before = out->size();
        size_t dictionary = before < kMszipWindow ? before : kMszipWindow;
        bool ok = true;
        try {
            out->resize(before + plain);
        } catch (const std::bad_alloc&) {
            inflateEnd(&z);
            return E_OUTOFMEMORY;
        }
        if (dictionary > 0)
            ok = inflateSetDictionary(&z, out->data() + before - dictionary, static_cast<uInt>(dictionary)) == Z_OK;
        z.next_in = const_cast<Bytef*>(p + at + 2);
        z.avail_in = static_cast<uInt>(packed - 2);
        z.next_out = out->data() + before;
        z.avail_out = static_cast<uInt>(plain);
        // The block must end its deflate stream exactly where its declared size ends.
        if (ok) ok = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_out == 0;
        inflateEnd(&z);
        if (!ok) return D3DXFERR_BADFILE;
        at += packed;
    }
    return out->size() == expected ? D3D_OK : D3DXFERR_BADFILE;
}

}  // namespace

HRESULT Parse(const uint8_t* data, size_t size, Budget* budget, std::vector<Object>* objects) {
    if (!data || size < kHeaderBytes || std::memcmp(data, "xof ", 4) != 0) return D3DXFERR_BADFILETYPE;
    if (std::memcmp(data + 4, "03", 2) != 0 || data[6] < '0' || data[6] > '9' || data[7] < '0' || data[7] > '9')
        return D3DXFERR_BADFILEVERSION;
    const uint8_t* format = data + 8;
    bool text = std::memcmp(format, "txt ", 4) == 0 || std::memcmp(format, "tzip", 4) == 0;
    bool binary = std::memcmp(format, "bin ", 4) == 0 || std::memcmp(format, "bzip", 4) == 0;
    if (!text && !binary) return D3DXFERR_BADFILETYPE;
    bool doubles;
    if (std::memcmp(data + 12, "0064", 4) == 0)
        doubles = true;
    else if (std::memcmp(data + 12, "0032", 4) == 0)
        doubles = false;
    else
        return D3DXFERR_BADFILEFLOATSIZE;

    const uint8_t* body = data + kHeaderBytes;
    size_t bodySize = size - kHeaderBytes;
    // The inflated body is given back to the budget when the tree is made.
    std::vector<uint8_t> inflated;
    struct Refund {
        Budget* budget;
        std::vector<uint8_t>* block;
        ~Refund() { budget->Release(block->capacity()); }
    } refund{budget, &inflated};
    try {
        if (format[1] == 'z') {
            HRESULT hr = Decompress(body, bodySize, budget, &inflated);
            if (FAILED(hr)) return hr;
            body = inflated.data();
            bodySize = inflated.size();
        }
        if (text) {
            const char* begin = reinterpret_cast<const char*>(body);
            TextLexer lexer(begin, begin + bodySize);
            return Parser(&lexer, budget).ParseFile(objects);
        }
        BinaryLexer lexer(body, body + bodySize, doubles);
        return Parser(&lexer, budget).ParseFile(objects);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace xfile
