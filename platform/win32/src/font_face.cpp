// Finding a typeface for a font description (fontconfig) and rendering its
// glyphs (FreeType). Sizes follow the GDI rules the description was made for:
// a positive height is the cell height (ascent + descent, from the OS/2 table's
// Windows metrics), a negative one the em height.
#include "host_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace host_font {
namespace {

// One FreeType library for the process, made on first use.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// Language whose typefaces can show a GDI character set; null: any typeface.
const char* LanguageOfCharSet(BYTE charSet) {
    switch (charSet) {
    case 128: return "ja";     // SHIFTJIS_CHARSET
    case 129: return "ko";     // HANGUL_CHARSET
    case 134: return "zh-cn";  // GB2312_CHARSET
    case 136: return "zh-tw";  // CHINESEBIG5_CHARSET
    case 161: return "el";     // GREEK_CHARSET
    case 204: return "ru";     // RUSSIAN_CHARSET
    case 222: return "th";     // THAI_CHARSET
    default: return nullptr;
    }
}

struct Match {
    std::string file;
    int index = 0;
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcBool embolden = FcFalse;  // the configuration asks for a made-up bold
    bool sheared = false;       // the configuration asks for a made-up slant
    FcMatrix shear = {1, 0, 0, 1};
};

// Asks fontconfig for the best typeface of a pattern; `accept` judges it.
template <class Accept>
bool MatchPattern(FcPattern* pattern, const FaceRequest& request, Accept accept, Match* out) {
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(request.weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    bool ok = false;
    FcChar8* file = nullptr;
    if (found && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && accept(found)) {
        out->file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(found, FC_INDEX, 0, &out->index);
        FcChar8* family = nullptr;
        if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch)
            out->family = reinterpret_cast<const char*>(family);
        FcPatternGetInteger(found, FC_WEIGHT, 0, &out->weight);
        FcPatternGetInteger(found, FC_SLANT, 0, &out->slant);
        FcPatternGetBool(found, FC_EMBOLDEN, 0, &out->embolden);
        FcMatrix* shear = nullptr;
        if (FcPatternGetMatrix(found, FC_MATRIX, 0, &shear) == FcResultMatch && shear) {
            out->sheared = true;
            out->shear = *shear;
        }
        ok = true;
    }
    if (found) FcPatternDestroy(found);
    FcPatternDestroy(pattern);
    return ok;
}

// The installed typeface named by the description, if there is one.
bool MatchByName(const FaceRequest& request, Match* out) {
    if (request.faceName.empty()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
    auto namedAsAsked = [&](FcPattern* found) {
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &family) == FcResultMatch; ++i)
            if (strcasecmp(reinterpret_cast<const char*>(family), request.faceName.c_str()) == 0) return true;
        return false;
    };
    return MatchPattern(pattern, request, namedAsAsked, out);
}

// A typeface for the description's character set.
bool MatchByCharSet(const FaceRequest& request, Match* out) {
    const char* language = LanguageOfCharSet(request.charSet);
    FcPattern* pattern = FcPatternCreate();
    if (language) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    auto coversLanguage = [&](FcPattern* found) {
        if (!language) return true;
        FcLangSet* languages = nullptr;
        if (FcPatternGetLangSet(found, FC_LANG, 0, &languages) != FcResultMatch) return false;
        return FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) != FcLangDifferentLang;
    };
    return MatchPattern(pattern, request, coversLanguage, out);
}

// fontconfig for the process: loaded on first use, let go at exit (fonts keep
// only their FreeType faces, so nothing refers to it by then).
bool StartFontconfig() {
    static bool started = [] {
        if (!FcInit()) return false;
        std::atexit(FcFini);
        return true;
    }();
    return started;
}

}  // namespace

struct FontFace::Impl {
    FT_Face face = nullptr;
    bool antialiased = true;
    FT_Pos emboldenStrength = 0;  // 26.6; 0 when no bold is made up
    ~Impl() {
        if (face) FT_Done_Face(face);
    }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : m_pImpl(std::move(impl)) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const FaceRequest& request) {
    if (!StartFontconfig() || !Library()) return nullptr;
    Match match;
    if (!MatchByName(request, &match) && !MatchByCharSet(request, &match)) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->antialiased = request.antialiased;
    if (FT_New_Face(Library(), match.file.c_str(), match.index, &impl->face) != 0 || !FT_IS_SCALABLE(impl->face))
        return nullptr;
    FT_Face face = impl->face;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    // Vertical metrics in font units, as GDI takes them.
    double units = face->units_per_EM;
    double ascentUnits = face->ascender, descentUnits = -face->descender, averageWidthUnits = units / 2;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    if (os2 && os2->xAvgCharWidth > 0) averageWidthUnits = os2->xAvgCharWidth;
    double cellUnits = std::max(1.0, ascentUnits + descentUnits);

    double cellPixels = request.height > 0 ? request.height : 0;
    double emPixels = request.height > 0 ? request.height * units / cellUnits : -request.height;
    if (request.height == 0) {  // GDI's default: a 12-pixel em
        emPixels = 12;
    }
    double emWidthPixels = request.width ? request.width * units / averageWidthUnits : emPixels;
    if (FT_Set_Char_Size(face, FT_F26Dot6(std::lround(emWidthPixels * 64)), FT_F26Dot6(std::lround(emPixels * 64)),
                         72, 72) != 0)
        return nullptr;

    auto result = std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
    result->m_nAscent = int(std::lround(ascentUnits * emPixels / units));
    result->m_nDescent = cellPixels > 0 ? int(cellPixels) - result->m_nAscent
                                        : int(std::lround(descentUnits * emPixels / units));
    result->m_Family = match.family;

    // Bold and italic that the typeface lacks are made up, as GDI does (the
    // configuration may already have said so for the match).
    if (request.weight >= 600 && (match.embolden || match.weight < FC_WEIGHT_DEMIBOLD))
        result->m_pImpl->emboldenStrength = std::max<FT_Pos>(64, FT_Pos(emPixels * 64 / 24) & ~63);
    if (request.italic && (match.sheared || match.slant == FC_SLANT_ROMAN)) {
        FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};
        if (match.sheared)
            shear = {FT_Fixed(match.shear.xx * 0x10000), FT_Fixed(match.shear.xy * 0x10000),
                     FT_Fixed(match.shear.yx * 0x10000), FT_Fixed(match.shear.yy * 0x10000)};
        FT_Set_Transform(face, &shear, nullptr);
    }
    return result;
}

bool FontFace::Render(char32_t character, GlyphImage* out) {
    FT_Face face = m_pImpl->face;
    FT_UInt index = FT_Get_Char_Index(face, character);
    FT_Int32 loadFlags = m_pImpl->antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face, index, loadFlags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = slot->advance.x;
    if (m_pImpl->emboldenStrength && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_EmboldenXY(&slot->outline, m_pImpl->emboldenStrength, 0);
        advance += m_pImpl->emboldenStrength;
    }
    // The bitmap covers the outline's box (26.6 pixels, rounded outwards).
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        int64_t columns = ((int64_t(box.xMax) + 63) >> 6) - (int64_t(box.xMin) >> 6);
        int64_t rows = ((int64_t(box.yMax) + 63) >> 6) - (int64_t(box.yMin) >> 6);
        if (columns > kMaxGlyphPixels || rows > kMaxGlyphPixels || columns * rows > kMaxGlyphPixels) return false;
    }
    if (FT_Render_Glyph(slot, m_pImpl->antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return false;
    if (int64_t(slot->bitmap.width) * slot->bitmap.rows > kMaxGlyphPixels) return false;

    const FT_Bitmap& bitmap = slot->bitmap;
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->width = int(bitmap.width);
    out->height = int(bitmap.rows);
    out->advance = int((advance + 32) >> 6);
    out->coverage.assign(size_t(out->width) * out->height, 0);
    for (int y = 0; y < out->height; ++y) {
        const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        uint8_t* dest = out->coverage.data() + size_t(y) * out->width;
        for (int x = 0; x < out->width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                dest[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                dest[x] = row[x];
        }
    }
    return true;
}

}  // namespace host_font
