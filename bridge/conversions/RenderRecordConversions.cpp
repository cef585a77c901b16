// Conversions of the text, texture and GL records: font definitions, TTF configurations, texture
// parameters, vertex records, shader uniforms and vertex attributes.
#include "bridge/conversions/RenderRecordConversions.h"

#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/RecordSupport.h"
#include "bridge/conversions/ScalarConversions.h"

using namespace luaconv;
using namespace tavik2d;

namespace {

const char kDefaultFontName[] = "Arial";
constexpr int kDefaultFontSize = 32;
constexpr int kDefaultGlyphs = 1;

// The presence of shadowEnabled opens the other fields and its value decides on the defaults:
// {shadowEnabled = true, shadowBlur = 3} gives offset 5 by 5, blur 3 and opacity 1. With
// shadowEnabled = false the other fields are still read, but an absent one keeps what *shadow
// already held.
void readShadow(lua_State* L, int table, FontShadow* shadow) {
    // Without shadowEnabled the other shadow fields are not looked at.
    const bool present = withField(L, table, "shadowEnabled", [&](int field) {
        lua_read_boolean(L, field, &shadow->shadowEnabled, nullptr);  // other kinds leave false
    });
    if (!present) return;
    // Must come before the reads below, which use the current members as their defaults.
    if (shadow->shadowEnabled) {
        shadow->shadowOffset = Size(5, 5);
        shadow->shadowBlur = 1;
        shadow->shadowOpacity = 1;
    }
    // An absent or non-table shadowOffset keeps the offset as it is, while a table replaces both
    // sides: {width = 2} gives 2 by 0, not 2 by 5.
    readFieldWith(L, table, "shadowOffset", &shadow->shadowOffset, lua_read_size);
    shadow->shadowBlur = floatFieldOr(L, table, "shadowBlur", shadow->shadowBlur);
    shadow->shadowOpacity = floatFieldOr(L, table, "shadowOpacity", shadow->shadowOpacity);
}

// Unlike readShadow, this also stops on an explicit false, leaving the size and colour in *stroke
// as they were. The flag must be false on entry, since a missing strokeEnabled does not write it.
void readStroke(lua_State* L, int table, FontStroke* stroke) {
    readFieldWith(L, table, "strokeEnabled", &stroke->strokeEnabled, lua_read_boolean);
    if (!stroke->strokeEnabled) return;
    stroke->strokeSize = 1;
    // Stays when strokeColor is absent or not a table; a table replaces the whole colour, so {r =
    // 255} gives 255, 0, 0.
    stroke->strokeColor = Color3B::BLUE;
    readFieldWith(L, table, "strokeColor", &stroke->strokeColor, lua_read_color3b);
    stroke->strokeSize = floatFieldOr(L, table, "strokeSize", stroke->strokeSize);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Text

bool lua_read_font_definition(lua_State* L, int index, FontDefinition* out, const char*) {
    // The state is tested here because tableArgument answers 0 for a null state as well as for a
    // non-table, and the second case has to go on.
    if (!L || !out) return false;
    // Every value reads: one that is not a table is a definition with every field left out.
    int table = tableArgument(L, index);
    const bool leftOut = table == 0;
    if (leftOut) {
        lua_newtable(L);  // [-1] an empty definition, read like any other
        table = lua_gettop(L);
    }
    // Cleared first because readShadow and readStroke leave a flag alone when its field is absent;
    // a reused *out would otherwise keep its old setting.
    out->shadow.shadowEnabled = false;
    out->stroke.strokeEnabled = false;
    out->fontFillColor = Color3B::WHITE;

    // A label cannot draw without a font, so a definition without a usable name takes the
    // default font rather than an empty name.
    out->fontName = textFieldOr(L, table, "fontName", kDefaultFontName);
    out->fontSize = intFieldOr(L, table, "fontSize", kDefaultFontSize);
    out->alignment = intFieldOr(L, table, "fontAlignmentH", 0);
    out->vertAlignment = intFieldOr(L, table, "fontAlignmentV", 0);
    readFieldWith(L, table, "fontFillColor", &out->fontFillColor, lua_read_color3b);
    // No default is set for dimensions, so an absent or non-table fontDimensions leaves what the
    // caller had in *out.
    readFieldWith(L, table, "fontDimensions", &out->dimensions, lua_read_size);
    readShadow(L, table, &out->shadow);
    readStroke(L, table, &out->stroke);
    if (leftOut) lua_pop(L, 1);
    return true;
}

void lua_push_font_definition(lua_State* L, const FontDefinition& value) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] definition
    setStringField(L, "fontName", value.fontName);
    setNumberField(L, "fontSize", value.fontSize);
    setNumberField(L, "fontAlignmentH", value.alignment);
    setNumberField(L, "fontAlignmentV", value.vertAlignment);
    setPushedField(L, "fontFillColor", lua_push_color3b, value.fontFillColor);
    setPushedField(L, "fontDimensions", lua_push_size, value.dimensions);
    // Written even when false, which matters on the way back: readShadow looks at the other shadow
    // fields once this one is present. A disabled shadow so keeps its offset, blur and opacity
    // through a round trip, whereas readStroke ignores the colour and size of a disabled stroke.
    setBooleanField(L, "shadowEnabled", value.shadow.shadowEnabled);
    setPushedField(L, "shadowOffset", lua_push_size, value.shadow.shadowOffset);
    setNumberField(L, "shadowBlur", value.shadow.shadowBlur);
    setNumberField(L, "shadowOpacity", value.shadow.shadowOpacity);
    setBooleanField(L, "strokeEnabled", value.stroke.strokeEnabled);
    setPushedField(L, "strokeColor", lua_push_color3b, value.stroke.strokeColor);
    setNumberField(L, "strokeSize", value.stroke.strokeSize);
}

bool lua_read_ttf_config(lua_State* L, int index, TTFConfig* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    out->fontFilePath = textFieldOr(L, table, "fontFilePath", "");
    out->fontSize = integerFieldOr(L, table, "fontSize", 0);
    // integerFieldOr falls back to the default for a non-numeric value too, unlike the intFieldOr
    // of the font definition: glyphs = true gives kDefaultGlyphs here, while fontSize = true gives
    // 0 there.
    out->glyphs = integerFieldOr(L, table, "glyphs", kDefaultGlyphs);
    // Copied: the label keeps the configuration after the script's string may have been collected.
    out->customGlyphs = textFieldOr(L, table, "customGlyphs", "");
    // Has to be in place first, since the callback is skipped for an absent field and takes
    // booleans alone: distanceFieldEnabled = 1 leaves it false.
    out->distanceFieldEnabled = false;
    withField(L, table, "distanceFieldEnabled", [&](int field) {
        if (lua_isboolean(L, field)) out->distanceFieldEnabled = lua_toboolean(L, field) != 0;
    });
    out->outlineSize = integerFieldOr(L, table, "outlineSize", 0);
    return true;
}

void lua_push_ttf_config(lua_State* L, const TTFConfig& value) {
    if (!L) return;
    // Creates the table, so it must come before the setters below, which store into the table on
    // top of the stack.
    pushNumberTable(L, {{"fontSize", value.fontSize}, {"glyphs", value.glyphs},
                        {"outlineSize", value.outlineSize}});
    setStringField(L, "fontFilePath", value.fontFilePath);
    setStringField(L, "customGlyphs", value.customGlyphs);
    setBooleanField(L, "distanceFieldEnabled", value.distanceFieldEnabled);
}

// ---------------------------------------------------------------------------------------------
// Textures and vertices

bool lua_read_tex_params(lua_State* L, int index, TexParams* out, const char*) {
    static const char* const keys[] = {"minFilter", "magFilter", "wrapS", "wrapT"};
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    double n[4] = {};
    // n[i] belongs to keys[i], so the order of keys must match the assignments below. An absent
    // field keeps its 0.
    readNumberFields(L, table, keys, n);
    out->minFilter = toUint32(n[0]);
    out->magFilter = toUint32(n[1]);
    out->wrapS = toUint32(n[2]);
    out->wrapT = toUint32(n[3]);
    return true;
}

void lua_push_tex_params(lua_State* L, const TexParams& value) {
    if (!L) return;
    pushNumberTable(L, {{"minFilter", value.minFilter}, {"magFilter", value.magFilter},
                        {"wrapS", value.wrapS}, {"wrapT", value.wrapT}});
}

bool lua_read_tex2f(lua_State* L, int index, Tex2F* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    out->u = floatFieldOr(L, table, "u", 0);
    out->v = floatFieldOr(L, table, "v", 0);
    return true;
}

bool lua_read_v3f_c4b_t2f(lua_State* L, int index, V3F_C4B_T2F* out, const char*) {
    const int table = tableArgument(L, index);
    // The parts are read in order up to the first that is absent or not a table. Without colors,
    // vertices is already written, texCoords is not looked at and the result is false. An empty
    // table counts as present: colors = {} reads as 0, 0, 0, 255.
    return out && table && readFieldWith(L, table, "vertices", &out->vertices, lua_read_vec3) &&
           readFieldWith(L, table, "colors", &out->colors, lua_read_color4b) &&
           readFieldWith(L, table, "texCoords", &out->texCoords, lua_read_tex2f);
}

bool lua_read_std_vector_v3f_c4b_t2f(lua_State* L, int index, std::vector<V3F_C4B_T2F>* out,
                                     const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    // A false from the callback ends the walk and becomes the result, while vertices appended
    // earlier stay in *out. For {v, 7, w, v} with w lacking texCoords, the 7 is skipped, one
    // vertex is appended and the result is false.
    return forEachElement(L, table, [&](int element) {
        if (!lua_istable(L, element)) return true;
        V3F_C4B_T2F vertex;
        if (!lua_read_v3f_c4b_t2f(L, element, &vertex, nullptr)) return false;
        out->push_back(vertex);
        return true;
    });
}

bool lua_read_mesh_vertex_attrib(lua_State* L, int index, MeshVertexAttrib* out, const char*) {
    static const char* const keys[] = {"size", "type", "vertexAttrib", "attribSizeBytes"};
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    double n[4] = {};
    readNumberFields(L, table, keys, n);
    out->size = toInt32(n[0]);
    out->type = toUint32(n[1]);
    // Wraps modulo 2^32 before the cast to int, so 4294967295 ends as -1.
    out->vertexAttrib = static_cast<int>(toUint32(n[2]));
    out->attribSizeBytes = static_cast<int>(toUint32(n[3]));
    return true;
}

void lua_push_mesh_vertex_attrib(lua_State* L, const MeshVertexAttrib& value) {
    if (!L) return;
    pushNumberTable(L, {{"size", value.size}, {"type", value.type},
                        {"vertexAttrib", value.vertexAttrib},
                        {"attribSizeBytes", value.attribSizeBytes}});
}

// ---------------------------------------------------------------------------------------------
// Shader programs

bool lua_read_uniform(lua_State* L, int index, Uniform* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    // Signed, so a location of -1 is kept, whereas the unsigned type below would turn -1 into
    // 4294967295. Numeric strings count as well: "3" reads as 3.
    out->location = integerFieldOr(L, table, "location", 0);
    out->size = integerFieldOr(L, table, "size", 0);
    out->type = unsignedFieldOrZero(L, table, "type");
    out->name = textFieldOr(L, table, "name", "");
    return true;
}

void lua_push_uniform(lua_State* L, const Uniform& value) {
    if (!L) return;
    pushNumberTable(L, {{"location", value.location}, {"size", value.size}, {"type", value.type}});
    setStringField(L, "name", value.name);
}

bool lua_read_vertex_attrib(lua_State* L, int index, VertexAttrib* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    // A missing or non-numeric index reads as 0 and the table is still accepted, so the caller
    // cannot tell it from a given index of 0.
    out->index = unsignedFieldOrZero(L, table, "index");
    out->size = integerFieldOr(L, table, "size", 0);
    out->type = unsignedFieldOrZero(L, table, "type");
    out->name = textFieldOr(L, table, "name", "");
    return true;
}

void lua_push_vertex_attrib(lua_State* L, const VertexAttrib& value) {
    if (!L) return;
    pushNumberTable(L, {{"index", value.index}, {"size", value.size}, {"type", value.type}});
    setStringField(L, "name", value.name);
}
