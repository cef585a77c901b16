// Text, texture and GL record conversions: a table of reader cases and the pushers.
#include "RecordTestSupport.h"

#include "bridge/conversions/RenderRecordConversions.h"

#include <string>
#include <vector>

using namespace tavik2d;
using rectest::joined;
using rectest::kAbsent;
using rectest::reader;
using rectest::refused;

namespace {

std::string flag(bool on) { return on ? "on" : "off"; }

// name|size|alignH,alignV|fill|dimensions|shadow flag offset blur opacity|stroke flag colour size
std::string fontText(const FontDefinition& d) {
    const FontShadow& s = d.shadow;
    const FontStroke& k = d.stroke;
    // joined promotes each value with unary plus, so a colour byte of 255 prints as a number and
    // not as a character. Floats get the stream's default six significant digits, so two
    // definitions that differ only beyond that would give the same text.
    return d.fontName + "|" + joined(d.fontSize) + "|" + joined(d.alignment, d.vertAlignment) + "|" +
           joined(d.fontFillColor.r, d.fontFillColor.g, d.fontFillColor.b) + "|" +
           joined(d.dimensions.width, d.dimensions.height) + "|shadow " + flag(s.shadowEnabled) + " " +
           joined(s.shadowOffset.width, s.shadowOffset.height, s.shadowBlur, s.shadowOpacity) +
           "|stroke " + flag(k.strokeEnabled) + " " +
           joined(k.strokeColor.r, k.strokeColor.g, k.strokeColor.b, k.strokeSize);
}

// A definition whose every member differs from what the reader sets, so untouched members show.
FontDefinition callersDefinition() {
    // The font reader starts on a copy of this, so the expected text tells three outcomes apart.
    // For "{}" the name, size, alignments and fill go to Arial, 32, 0,0 and white, the two flags
    // go off, and 7,8 and the other shadow and stroke values stay. Changing a value here means
    // changing the font rows of kReadCases that show it.
    FontDefinition d;
    d.fontName = "Caller";
    d.fontSize = 11;
    d.alignment = 2;
    d.vertAlignment = 2;
    d.fontFillColor = Color3B::RED;
    // Stays 7,8 when the script gives no fontDimensions; a table with only width = 100 replaces
    // both sides and gives 100,0.
    d.dimensions = Size(7, 8);
    // The flag starts on, so "shadow off" in a result proves that the reader wrote it, while
    // 1,1,9,0.5 beside it proves that the numbers were left alone.
    d.shadow = {true, Size(1, 1), 9, 0.5f};
    d.stroke = {true, Color3B::GREEN, 6};
    return d;
}

// The quotes make an empty string visible. A missing field and a wrong one can differ: without
// glyphs the result is 1, with glyphs = 'x' it is 0. A fontSize of 24.9 is cut to 24, the number 5
// as customGlyphs becomes '5', and distanceFieldEnabled = 1 stays off because it is not a boolean.
std::string ttfText(const TTFConfig& c) {
    return "'" + c.fontFilePath + "'|" + joined(c.fontSize, c.glyphs) + "|'" + c.customGlyphs + "'|" +
           flag(c.distanceFieldEnabled) + "|" + joined(c.outlineSize);
}

// Position, colour and texture coordinates, split by bars. Missing numbers read as 0 except alpha,
// which reads as 255. A colour of 300 wraps to a byte: 300 - 256 = 44. All three sub-tables must
// be there, or the reader refuses the vertex.
std::string vertexText(const V3F_C4B_T2F& v) {
    return joined(v.vertices.x, v.vertices.y, v.vertices.z) + "|" +
           joined(v.colors.r, v.colors.g, v.colors.b, v.colors.a) + "|" + joined(v.texCoords.u, v.texCoords.v);
}

const rectest::Readers& readers() {
    // Built on the first call, which comes from a running test, so namespace-scope constants such
    // as Color3B::RED are already set when callersDefinition copies them. The keys must match the
    // reader names in kReadCases: runReadCases looks them up with at(), which throws for an
    // unknown name.
    static const rectest::Readers table = {
        {"font", reader<FontDefinition>(lua_read_font_definition, fontText, callersDefinition())},
        {"ttf", reader<TTFConfig>(lua_read_ttf_config, ttfText)},
        {"tex_params", reader<TexParams>(lua_read_tex_params, [](const TexParams& p) {
             // The values are unsigned, so a script's -1 for magFilter shows as 4294967295; the
             // text 'x' reads as 0.
             return joined(p.minFilter, p.magFilter, p.wrapS, p.wrapT);
         })},
        {"vertex", reader<V3F_C4B_T2F>(lua_read_v3f_c4b_t2f, vertexText)},
        {"vertices", reader<std::vector<V3F_C4B_T2F>>(lua_read_std_vector_v3f_c4b_t2f,
                                                      [](const std::vector<V3F_C4B_T2F>& vs) {
                                                          // Brackets around each vertex show how many were
                                                          // kept. An element that is no table, like the 5
                                                          // between two vertices, is skipped, but a table
                                                          // without texCoords makes the reader refuse the
                                                          // whole list. An empty list gives empty text, which
                                                          // is a success and differs from refused.
                                                          std::string text;
                                                          for (const auto& v : vs) text += "(" + vertexText(v) + ")";
                                                          return text;
                                                      })},
        {"mesh_attrib", reader<MeshVertexAttrib>(lua_read_mesh_vertex_attrib, [](const MeshVertexAttrib& a) {
             // The first and third values are signed, the second is not: size = 1e10 ends as
             // -2147483648, type = -1 as 4294967295 and vertexAttrib = 4294967295 as -1.
             return joined(a.size, a.type, a.vertexAttrib, a.attribSizeBytes);
         })},
        {"uniform", reader<Uniform>(lua_read_uniform, [](const Uniform& u) {
             // The quotes show an empty name: name = 7 gives '7', while name = false gives ''.
             return joined(u.location, u.size, u.type) + ",'" + u.name + "'";
         })},
        {"vertex_attrib", reader<VertexAttrib>(lua_read_vertex_attrib, [](const VertexAttrib& a) {
             return joined(a.index, a.size, a.type) + ",'" + a.name + "'";
         })},
    };
    return table;
}

// Leaves out y, z, v and the whole colour on purpose of the defaults: the reader must fill them to
// give 1,0,0|0,0,0,255|0.5,0.
const char* const kVertex = "{vertices = {x = 1}, colors = {}, texCoords = {u = 0.5}}";

// Shadow and stroke follow different rules in the font rows. With shadowEnabled = true the shadow
// first gets 5,5,1,1, then the script's values; with false or 1 it is off, yet given values are
// still read, so blur 3 gives 1,1,3,0.5; without the key they are ignored. Stroke values count
// only when strokeEnabled is true, where the base is 0,0,255,1. The font reader also accepts a
// string, nil or an absent value and applies its defaults, where the other readers refuse.
const rectest::ReadCase kReadCases[] = {
    // The caller's definition: Caller|11|2,2|255,0,0|7,8|shadow on 1,1,9,0.5|stroke on 0,255,0,6
    {"font", "{fontName = 'Arial'}", "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", "{}", "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", "{fontName = true, fontSize = 'big'}", "Arial|0|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", "{fontName = 12, fontSize = '20', fontAlignmentH = 1.9, fontAlignmentV = -1.5, fontFillColor = 5}",
     "12|20|1,-1|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", "{fontName = '', fontFillColor = {g = 128}, fontDimensions = {width = 100}}",
     "|32|0,0|0,128,0|100,0|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", "{shadowEnabled = true}", "Arial|32|0,0|255,255,255|7,8|shadow on 5,5,1,1|stroke off 0,255,0,6"},
    {"font", "{shadowEnabled = true, shadowBlur = 3}", "Arial|32|0,0|255,255,255|7,8|shadow on 5,5,3,1|stroke off 0,255,0,6"},
    {"font", "{shadowEnabled = false, shadowBlur = 3}", "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,3,0.5|stroke off 0,255,0,6"},
    {"font", "{shadowBlur = 3, shadowOffset = {width = 2}}", "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", "{shadowEnabled = 1, shadowOffset = {width = 2, height = 3}, shadowOpacity = '0.25'}",
     "Arial|32|0,0|255,255,255|7,8|shadow off 2,3,9,0.25|stroke off 0,255,0,6"},
    {"font", "{strokeEnabled = true}", "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke on 0,0,255,1"},
    {"font", "{strokeEnabled = true, strokeColor = {r = 1}, strokeSize = 2.5}",
     "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke on 1,0,0,2.5"},
    {"font", "{strokeEnabled = false, strokeSize = 4}", "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", "{strokeEnabled = 'yes', strokeColor = {r = 1}}", "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", "'Courier'", "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", "nil", "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"font", kAbsent, "Arial|32|0,0|255,255,255|7,8|shadow off 1,1,9,0.5|stroke off 0,255,0,6"},
    {"ttf", "{}", "''|0,1|''|off|0"},
    {"ttf", "{fontSize = '12'}", "''|12,1|''|off|0"},
    {"ttf", "{fontFilePath = 'fonts/a.ttf', fontSize = 24.9, glyphs = 3, customGlyphs = 'abc', distanceFieldEnabled = true, outlineSize = 2}",
     "'fonts/a.ttf'|24,3|'abc'|on|2"},
    {"ttf", "{fontFilePath = {}, glyphs = 'x', customGlyphs = 5, distanceFieldEnabled = 1, outlineSize = true}",
     "''|0,1|'5'|off|0"},
    {"ttf", "7", refused},
    {"tex_params", "{minFilter = 9729, wrapS = 33071}", "9729,0,33071,0"},
    {"tex_params", "{magFilter = -1, wrapT = 'x'}", "0,4294967295,0,0"},
    {"tex_params", "true", refused},
    {"vertex", kVertex, "1,0,0|0,0,0,255|0.5,0"},
    {"vertex", "{vertices = {z = 3}, colors = {r = 300, a = 7}, texCoords = {v = '0.25'}}", "0,0,3|44,0,0,7|0,0.25"},
    {"vertex", "{vertices = {x = 1}, colors = {}}", refused},
    {"vertex", "{vertices = 1, colors = {}, texCoords = {}}", refused},
    {"vertex", "{colors = {}, texCoords = {}}", refused},
    {"vertices", "{{vertices = {}, colors = {}, texCoords = {}}, 5, {vertices = {x = 2}, colors = {}, texCoords = {}}}",
     "(0,0,0|0,0,0,255|0,0)(2,0,0|0,0,0,255|0,0)"},
    {"vertices", "{{vertices = {}, colors = {}}, {vertices = {}, colors = {}, texCoords = {}}}", refused},
    {"vertices", "{}", ""},
    {"vertices", kAbsent, refused},
    {"mesh_attrib", "{size = 3, type = 5126, vertexAttrib = 1, attribSizeBytes = 12}", "3,5126,1,12"},
    {"mesh_attrib", "{size = 1e10, type = -1, vertexAttrib = 4294967295, attribSizeBytes = 'x'}", "-2147483648,4294967295,-1,0"},
    {"mesh_attrib", "{}", "0,0,0,0"},
    {"mesh_attrib", kAbsent, refused},
    {"uniform", "{location = 2, name = 7}", "2,0,0,'7'"},
    {"uniform", "{location = '3', size = {}, type = 35664, name = 'u_color'}", "3,0,35664,'u_color'"},
    {"uniform", "{name = false}", "0,0,0,''"},
    {"uniform", "'u'", refused},
    {"vertex_attrib", "{index = 1, size = 2, type = 5126, name = 'a_position'}", "1,2,5126,'a_position'"},
    {"vertex_attrib", "{index = -1, size = '4'}", "4294967295,4,0,''"},
    {"vertex_attrib", "nil", refused},
};

class RenderRecordConversions : public rectest::RecordFixture {};

TEST_F(RenderRecordConversions, ReadersApplyTheirDefaultsAndLeaveTheStackAlone) {
    runReadCases(readers(), kReadCases);
}

TEST_F(RenderRecordConversions, CustomGlyphsOutliveTheScriptsString) {
    // A label keeps its configuration; the text must not point into a string Lua may collect.
    TTFConfig config;
    // The string is joined at run time, 2 * 50 + 1 = 101 characters, so no constant of the chunk
    // holds it and the table on the stack is its last owner.
    pushExpression("{customGlyphs = string.rep('xy', 50) .. 'z'}");
    ASSERT_TRUE(lua_read_ttf_config(L, 1, &config, "f"));
    // Must come before the collection: while the table is on the stack, its string stays alive and
    // the test would prove nothing.
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Strings of 102 to 105 characters, close in size to the freed one, make it likely that its
    // memory is overwritten, so a kept pointer would show up as wrong text.
    run("local junk = {} for i = 1, 1000 do junk[i] = string.rep('q', 101) .. i end");
    lua_gc(L, LUA_GCCOLLECT, 0);
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += "xy";
    EXPECT_EQ(config.customGlyphs, expected + "z");
}

TEST_F(RenderRecordConversions, PushersBuildTheRecordsFields) {
    FontDefinition font;
    font.fontName = "Marker";
    font.fontSize = 18;
    font.alignment = 1;
    font.dimensions = Size(30, 40);
    // The stroke is on and the shadow keeps its default off state, so one case covers both; the
    // expected text shows that the shadow fields are pushed as zeros even then.
    font.stroke = {true, Color3B::BLUE, 2};
    TTFConfig ttf;
    ttf.fontFilePath = "a.ttf";
    ttf.glyphs = 3;
    // The lambdas hold font and ttf by reference, so the cases must run while both are in scope.
    // table.concat takes only strings and numbers, hence tostring around the booleans, and %.0f
    // prints 4294967295 without an integer conversion.
    const rectest::PushCase cases[] = {
        {"font definition, stroke on and shadow off", [&](lua_State* S) { lua_push_font_definition(S, font); },
         "table.concat({v.fontName, v.fontSize, v.fontAlignmentH, v.fontAlignmentV, v.fontFillColor.g, "
         "v.fontDimensions.height, tostring(v.shadowEnabled), v.shadowOffset.width, v.shadowBlur, v.shadowOpacity, "
         "tostring(v.strokeEnabled), v.strokeColor.b, v.strokeSize}, ',')",
         "Marker,18,1,0,255,40,false,0,0,0,true,255,2"},
        {"ttf config without custom glyphs", [&](lua_State* S) { lua_push_ttf_config(S, ttf); },
         "table.concat({v.fontFilePath, v.fontSize, v.glyphs, '[' .. v.customGlyphs .. ']', "
         "tostring(v.distanceFieldEnabled), v.outlineSize}, ',')",
         "a.ttf,12,3,[],false,0"},
        {"tex params", [](lua_State* S) { lua_push_tex_params(S, TexParams{9728, 9729, 10497, 33071}); },
         "table.concat({v.minFilter, v.magFilter, v.wrapS, v.wrapT}, ',')", "9728,9729,10497,33071"},
        {"mesh vertex attribute", [](lua_State* S) { lua_push_mesh_vertex_attrib(S, MeshVertexAttrib{3, 4294967295u, 1, 12}); },
         "string.format('%d,%.0f,%d,%d', v.size, v.type, v.vertexAttrib, v.attribSizeBytes)", "3,4294967295,1,12"},
        {"uniform", [](lua_State* S) { lua_push_uniform(S, Uniform{-1, 1, 35676, "u_MVPMatrix"}); },
         "table.concat({v.location, v.size, v.type, v.name}, ',')", "-1,1,35676,u_MVPMatrix"},
        {"vertex attribute", [](lua_State* S) { lua_push_vertex_attrib(S, VertexAttrib{4294967295u, -2, 5126, "a_color"}); },
         "string.format('%.0f,%d,%d,%s', v.index, v.size, v.type, v.name)", "4294967295,-2,5126,a_color"},
    };
    runPushCases(cases);
    // Nothing is asserted: with a null state the pusher has to return without touching it, and a
    // crash is the failure.
    lua_push_font_definition(nullptr, font);
}

TEST_F(RenderRecordConversions, AFontDefinitionComesBackAsItWent) {
    // Both flags are on here, which the round trip needs: the reader skips stroke values when the
    // stroke is off, so they would not come back.
    FontDefinition font = callersDefinition();
    lua_push_font_definition(L, font);
    // Starts from the defaults and not from the caller's values, so matching text can only come
    // from the table.
    FontDefinition back;
    ASSERT_TRUE(lua_read_font_definition(L, 1, &back, "f"));
    EXPECT_EQ(fontText(back), fontText(font));
    // The one value left is the pushed table; the reader added nothing and removed nothing.
    EXPECT_EQ(lua_gettop(L), 1);
}

} // namespace
