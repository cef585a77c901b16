// Conversions of the text, texture and GL records: font definitions, TTF configurations, texture
// parameters, vertex records, shader uniforms and vertex attributes.
#pragma once

#include "engine/renderer/FontRecords.h"
#include "engine/renderer/ShaderRecords.h"
#include "engine/renderer/TexParams.h"
#include "engine/renderer/VertexRecords.h"

#include <lua.hpp>

#include <vector>

// Readers follow the family contract of bridge/conversions/ScalarConversions.h; every reader
// refuses a value that is not a table and absorbs problems inside it with defaults, except the
// vertex reader, which needs its three sub-records.

// Fields: fontName, fontSize, fontAlignmentH, fontAlignmentV, fontFillColor {r, g, b},
// fontDimensions {width, height}, shadowEnabled, shadowOffset {width, height}, shadowBlur,
// shadowOpacity, strokeEnabled, strokeColor {r, g, b}, strokeSize.
// Starts from *out (normally a default definition): the fill colour becomes white and both
// flags false before the table is read; a missing name or one that is not text gives "Arial", a
// missing size 32, missing alignments 0; missing dimensions keep *out's. An enabled shadow starts
// from offset (5, 5), blur 1 and opacity 1, an enabled stroke from blue and size 1. The shadow's
// offset, blur and opacity are read whenever shadowEnabled is present (true or false); the
// stroke's colour and size only when the stroke is enabled. It never fails: any value that is
// not a table (a font name, nil, nothing) reads as a table with every field left out.
bool lua_read_font_definition(lua_State* L, int index, tavik2d::FontDefinition* out,
                              const char* functionName);
void lua_push_font_definition(lua_State* L, const tavik2d::FontDefinition& value);

// Fields: fontFilePath (default ""), fontSize (0), glyphs (1), customGlyphs (""),
// distanceFieldEnabled (false), outlineSize (0). Numbers and numeric strings count as numbers,
// strings and numbers as text; anything else takes the default. The texts are copied.
bool lua_read_ttf_config(lua_State* L, int index, tavik2d::TTFConfig* out,
                         const char* functionName);
void lua_push_ttf_config(lua_State* L, const tavik2d::TTFConfig& value);

// Fields: minFilter, magFilter, wrapS, wrapT (GL enumerations; absent 0).
bool lua_read_tex_params(lua_State* L, int index, tavik2d::TexParams* out,
                         const char* functionName);
void lua_push_tex_params(lua_State* L, const tavik2d::TexParams& value);

// Fields: u, v (absent 0).
bool lua_read_tex2f(lua_State* L, int index, tavik2d::Tex2F* out, const char* functionName);
// Fields: vertices {x, y, z}, colors {r, g, b, a}, texCoords {u, v}; each must be a table, the
// first that is not refuses the record.
bool lua_read_v3f_c4b_t2f(lua_State* L, int index, tavik2d::V3F_C4B_T2F* out,
                          const char* functionName);
// The table elements of an array, appended (the vector is not cleared); other elements are
// skipped. The first element that is refused ends the reading with false.
bool lua_read_std_vector_v3f_c4b_t2f(lua_State* L, int index,
                                     std::vector<tavik2d::V3F_C4B_T2F>* out,
                                     const char* functionName);

// Fields: size, type, vertexAttrib, attribSizeBytes (absent or not numeric: 0).
bool lua_read_mesh_vertex_attrib(lua_State* L, int index, tavik2d::MeshVertexAttrib* out,
                                 const char* functionName);
void lua_push_mesh_vertex_attrib(lua_State* L, const tavik2d::MeshVertexAttrib& value);

// Fields: location, size, type, name. Numbers and numeric strings count; anything else gives 0
// (the name "").
bool lua_read_uniform(lua_State* L, int index, tavik2d::Uniform* out, const char* functionName);
void lua_push_uniform(lua_State* L, const tavik2d::Uniform& value);

// Fields: index, size, type, name; as for a uniform.
bool lua_read_vertex_attrib(lua_State* L, int index, tavik2d::VertexAttrib* out,
                            const char* functionName);
void lua_push_vertex_attrib(lua_State* L, const tavik2d::VertexAttrib& value);
