// Shader descriptions and the shader cache: the description reader's messages and line numbers,
// and the shaders sub-table in the native runtime against a renderer with a shader target.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "base/core_state.h"
#include "core/service_table.h"
#include "core/video.h"
#include "render/bitmap.h"
#include "render/drawing_state.h"
#include "render/transforms.h"
#include "shaders/default_shader.h"
#include "shaders/shader_cache.h"
#include "shaders/shader_description.h"
#include "shadertool/description.h"
#include "tests/support/engine_states.h"
#include "tests/support/file_system_fixture.h"
#include "tests/support/recording_renderer.h"

namespace {

using ShaderTool::Description;

// Every line of a text was logged (the log keeps one entry per line).
bool LogsEachLine(const std::string& text) {
  // Splits the text at each '\n' and requires every non-empty piece to have been logged at least
  // once. Empty pieces from a trailing or doubled newline are skipped, and an empty text passes.
  // For example, "a\nb\n" checks only "a" and "b".
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start && Logged(text.substr(start, end - start)) == 0) return false;
    start = end + 1;
  }
  return true;
}

// A description: the info array, `arrays` and one pixel output.
std::string Xml(const std::string& arrays, const char* revision = "1", const char* version = "2") {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n") +
         "<array id=\"info\"><node id=\"version\" value=\"" + version + "\" /><node id=\"revision\" value=\"" +
         revision + "\" /></array>\n" + arrays + "<array id=\"pixel_output\"><node id=\"color\" /></array>\n</root>\n";
}

// Puts all nodes on the array's opening line; any line breaks come only from `nodes` itself.
std::string Array(const char* id, const std::string& nodes) {
  return std::string("<array id=\"") + id + "\">" + nodes + "</array>\n";
}

// A null target leaves out the attribute, which the reader takes as a source for all targets. The
// code goes in a CDATA section, and the default "x" is not valid code for translation.
std::string SourceNode(const char* type, const char* target, const char* code = "x") {
  std::string node = std::string("<node type=\"") + type + "\"";
  if (target) node += std::string(" target=\"") + target + "\"";
  return node + "><![CDATA[" + code + "]]></node>";
}

// ---- The description reader ---------------------------------------------------------------

class DescriptionReader : public FileSystemFixture {
 protected:
  // Every read goes through the same file, so each call overwrites the last one. The description
  // is returned even when reading fails, so callers can check its error, and `ok` is optional.
  Description Read(const std::string& text, bool* ok = nullptr) {
    Write("res://effects/test.xml", text);
    Description d;
    bool read = OVI_ReadShaderDescription(&service_table, "res://effects/test.xml", true, &d);
    if (ok) *ok = read;
    return d;
  }
};

// Each case must make the read fail with exactly this error string. Some messages end in '\n' and
// others do not, and the comparison keeps that difference.
TEST_F(DescriptionReader, EachFaultHasItsMessage) {
  struct Case {
    const char* what;
    std::string xml;
    std::string error;
  } cases[] = {
      {"version 2 revision 0", Xml("", "0"), "File is of invalid version"},
      {"version 1", Xml("", "1", "1"), "File is of invalid version"},
      {"input without id", Xml(Array("vertex_input", "<node semantic=\"POSITION\" />")), "Vertex input is invalid"},
      {"unknown input", Xml(Array("vertex_input", "<node id=\"p\" semantic=\"PLACE\" />")), "Vertex input is invalid"},
      {"constant type", Xml(Array("vertex_constants", "<node id=\"c\" type=\"FLOAT5\" />")), "Vertex constants are invalid"},
      {"count 0", Xml(Array("vertex_constants", "<node id=\"c\" type=\"FLOAT\" count=\"0\" />")),
       "Vertex constants are invalid"},
      {"constant semantic", Xml(Array("vertex_constants", "<node id=\"c\" type=\"FLOAT4X4\" semantic=\"EYE\" />")),
       "Vertex constants are invalid"},
      {"output type", Xml(Array("vertex_output", "<node id=\"o\" />")), "Vertex output is invalid"},
      {"two positions",
       Xml(Array("vertex_output", "<node id=\"a\" type=\"FLOAT4\" semantic=\"POSITION\" />"
                                  "<node id=\"b\" type=\"FLOAT4\" semantic=\"POSITION\" />")),
       "Vertex output is invalid"},
      {"pixel count 0", Xml(Array("pixel_constants", "<node id=\"c\" type=\"INT\" count=\"0\" />")),
       "Pixel constants are invalid"},
      // Ids are written into the code: each must be a name the shading language can use, once.
      {"input id with a dash", Xml(Array("vertex_input", "<node id=\"glow-pos\" semantic=\"POSITION\" />")),
       "Vertex input is invalid"},
      {"repeated input id",
       Xml(Array("vertex_input", "<node id=\"p\" semantic=\"POSITION\" /><node id=\"p\" semantic=\"COLOR\" />")),
       "Vertex input is invalid"},
      {"constant id with a dash", Xml(Array("vertex_constants", "<node id=\"glow-color\" type=\"FLOAT4\" />")),
       "Vertex constants are invalid"},
      {"repeated constant id",
       Xml(Array("pixel_constants", "<node id=\"c\" type=\"FLOAT4\" /><node id=\"c\" type=\"FLOAT\" />")),
       "Pixel constants are invalid"},
      {"constant id a keyword", Xml(Array("pixel_constants", "<node id=\"float\" type=\"FLOAT\" />")),
       "Pixel constants are invalid"},
      {"constant id starting with a digit", Xml(Array("pixel_constants", "<node id=\"2d\" type=\"FLOAT\" />")),
       "Pixel constants are invalid"},
      {"constant id starting with an underscore", Xml(Array("pixel_constants", "<node id=\"_c\" type=\"FLOAT\" />")),
       "Pixel constants are invalid"},
      {"empty output id", Xml(Array("vertex_output", "<node id=\"\" type=\"FLOAT4\" />")), "Vertex output is invalid"},
      {"repeated output id",
       Xml(Array("vertex_output", "<node id=\"o\" type=\"FLOAT4\" /><node id=\"o\" type=\"FLOAT2\" />")),
       "Vertex output is invalid"},
      {"texture id with a space", Xml(Array("pixel_textures", "<node id=\"base map\" type=\"2D\" />")),
       "Pixel textures are invalid"},
      {"repeated texture id",
       Xml(Array("pixel_textures", "<node id=\"t\" type=\"2D\" /><node id=\"t\" type=\"2D\" />")),
       "Pixel textures are invalid"},
      {"repeated pixel output",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"info\"><node id=\"version\" value=\"2\" />"
       "<node id=\"revision\" value=\"1\" /></array><array id=\"pixel_output\"><node id=\"color\" />"
       "<node id=\"color\" /></array></root>\n",
       "Pixel output is invalid"},
      {"pixel output id with a dot",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"info\"><node id=\"version\" value=\"2\" />"
       "<node id=\"revision\" value=\"1\" /></array><array id=\"pixel_output\"><node id=\"out.color\" />"
       "</array></root>\n",
       "Pixel output is invalid"},
      {"3D texture", Xml(Array("pixel_textures", "<node id=\"t\" type=\"3D\" />")), "Pixel textures are invalid"},
      {"no pixel output",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"info\"><node id=\"version\" value=\"2\" />"
       "<node id=\"revision\" value=\"1\" /></array></root>\n",
       "Pixel output is invalid"},
      {"source type", Xml(Array("sources", SourceNode("geometry", nullptr))), "Source code is invalid"},
      {"source target", Xml(Array("sources", SourceNode("vertex", "HLSL9,GLSL30"))), "Source code is invalid"},
      {"source without code", Xml(Array("sources", "<node type=\"vertex\" />")), "Source code is invalid"},
      {"missing source file", Xml(Array("sources", "<node type=\"vertex\" file=\"glow.src\" />")),
       "Failed to open or read source file 'res://effects/glow.src'.\n"},
      {"two all-target vertex sources",
       Xml(Array("sources", SourceNode("vertex", nullptr) + SourceNode("vertex", nullptr))),
       "Multiple vertex shader sources target all targets.\n"},
      {"HLSL9 then all",
       Xml(Array("sources", SourceNode("pixel", "HLSL9") + SourceNode("pixel", nullptr))),
       "The same target is specified in multiple pixel shader sources.\n"},
      {"unpaired targets",
       Xml(Array("sources", SourceNode("vertex", "GLSL21,HLSL9") + SourceNode("pixel", "HLSL9"))),
       "Some targets do not have both vertex and pixel shader sources specified.\n"},
  };
  // `ok` starts true so that EXPECT_FALSE shows the reader really cleared it, not that it was
  // never set.
  for (const Case& c : cases) {
    bool ok = true;
    EXPECT_EQ(Read(c.xml, &ok).error, c.error) << c.what;
    EXPECT_FALSE(ok) << c.what;
  }
  // A path that was never written, read with the flag false, fails with the plain "File does not
  // exist" message.
  Description d;
  EXPECT_FALSE(OVI_ReadShaderDescription(&service_table, "res://effects/none.xml", false, &d));
  EXPECT_EQ(d.error, "File does not exist");
}

// A target-specific source that comes after an all-targets source of the same type is accepted.
// The reverse order, HLSL9 then all, is rejected in the previous test.
TEST_F(DescriptionReader, AllTargetsThenOneTargetIsAcceptedAndChosenForIt) {
  bool ok = false;
  Description d = Read(Xml(Array("sources", SourceNode("vertex", nullptr, "all") + SourceNode("vertex", "HLSL9", "nine") +
                                                SourceNode("pixel", nullptr, "p"))),
                       &ok);
  ASSERT_TRUE(ok) << d.error;
  // ChooseSource prefers the source naming the target. GLSL21 has no source of its own and falls
  // back to the all-targets one. The single all-targets pixel source serves any target, PSSL
  // included.
  EXPECT_EQ(ShaderTool::ChooseSource(d, ShaderTool::SHADER_TYPE_VERTEX, ShaderTool::TARGET_HLSL9)->text, "nine");
  EXPECT_EQ(ShaderTool::ChooseSource(d, ShaderTool::SHADER_TYPE_VERTEX, ShaderTool::TARGET_GLSL21)->text, "all");
  EXPECT_EQ(ShaderTool::ChooseSource(d, ShaderTool::SHADER_TYPE_PIXEL, ShaderTool::TARGET_PSSL)->text, "p");
}

TEST_F(DescriptionReader, SourcesKnowTheirLinesInTheFile) {
  Write("res://effects/body.src", "float4 main() {}\n");
  std::string text = Xml(Array("sources",
                               "\n<node type=\"vertex\" file=\"body.src\" />\n"
                               "<node type=\"pixel\">\n<![CDATA[\n  \n  float4 a;\n]]></node>\n"
                               "<node type=\"vertex\" target=\"HLSL9\"><![CDATA[b]]></node>\n"
                               "<node type=\"pixel\" target=\" HLSL9 \">plain</node>\n"));
  bool ok = false;
  Description d = Read(text, &ok);
  ASSERT_TRUE(ok) << d.error;
  ASSERT_EQ(d.sources.size(), 4u);
  // The info array is on line 3; the sources array opens on line 4.
  EXPECT_EQ(d.sources[0].text, "float4 main() {}\n");
  // A source read from a file counts its lines from that file's own first line.
  EXPECT_EQ(d.sources[0].line, 1);
  EXPECT_EQ(d.sources[1].line, 7);
  // The newline after the CDATA opener and the blank line are dropped from the text. They are
  // counted in line_offset, so FirstLine is 7 + 2 = 9, the line of "float4 a;".
  EXPECT_EQ(d.sources[1].line_offset, 2);
  EXPECT_EQ(d.sources[1].FirstLine(), 9);
  EXPECT_EQ(d.sources[1].text, "  float4 a;\n");
  EXPECT_EQ(d.sources[2].line, 11);
  EXPECT_EQ(d.sources[2].targets, ShaderTool::TARGET_HLSL9);
  EXPECT_EQ(d.sources[3].line, 1);
  // The directory is the description's own folder. Relative file attributes such as body.src are
  // resolved against it, as the missing-source message shows.
  EXPECT_EQ(d.directory, "res://effects/");
}

// Comments are skipped when the lines of the sources are found: a commented-out node, a
// commented-out file node or a commented-out older sources array shift nothing, and "<!--" inside
// code is code.
TEST_F(DescriptionReader, CommentsDoNotShiftSourceLines) {
  struct Case {
    const char* what;
    std::string arrays;
    std::vector<int> lines;  // per source node
  } cases[] = {
      {"commented-out node",
       Array("sources", "\n<!-- <node type=\"vertex\">\n<![CDATA[old]]></node> -->\n"
                        "<node type=\"vertex\">\n<![CDATA[new]]></node>\n<node type=\"pixel\"><![CDATA[p]]></node>\n"),
       {8, 9}},
      {"commented-out file node",
       Array("sources", "\n<!-- <node type=\"vertex\" file=\"old.src\" /> -->\n"
                        "<node type=\"vertex\">\n<![CDATA[new]]></node>\n<node type=\"pixel\">\n<![CDATA[p]]></node>\n"),
       {7, 9}},
      {"commented-out older array",
       "<!--\n<array id=\"sources\">\n<node type=\"vertex\"><![CDATA[old]]></node>\n</array>\n-->\n" +
           Array("sources", "\n<node type=\"vertex\">\n<![CDATA[new]]></node>\n<node type=\"pixel\"><![CDATA[p]]></node>\n"),
       {11, 12}},
      {"comment opener inside code",
       Array("sources", "\n<node type=\"vertex\"><![CDATA[a <!-- b\n]]></node>\n"
                        "<node type=\"pixel\">\n<![CDATA[c --> d]]></node>\n"),
       {5, 8}},
  };
  // ASSERT_TRUE stops the whole test at the first case that fails to parse, since its lines could
  // not be compared.
  for (const Case& c : cases) {
    bool ok = false;
    Description d = Read(Xml(c.arrays), &ok);
    ASSERT_TRUE(ok) << c.what << ": " << d.error;
    std::vector<int> lines;
    for (const ShaderTool::Source& source : d.sources) lines.push_back(source.line);
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

// Reads the built-in description from text rather than a file, under the name "default".
TEST_F(DescriptionReader, TheBuiltInDescriptionReads) {
  Description d;
  ASSERT_TRUE(OVI_ReadShaderDescriptionText(&service_table, "default", kDefaultShaderDescription, &d)) << d.error;
  ASSERT_EQ(d.vertex_inputs.size(), 3u);
  EXPECT_EQ(d.vertex_inputs[2].bit, 4);
  ASSERT_EQ(d.vertex_constants.size(), 1u);
  EXPECT_EQ(d.vertex_constants[0].semantic, ShaderTool::CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION);
  ASSERT_EQ(d.vertex_outputs.size(), 3u);
  EXPECT_EQ(d.vertex_outputs[2].semantic, ShaderTool::OUTPUT_SEMANTIC_TEXTURE_COORDINATE);
  ASSERT_EQ(d.pixel_textures.size(), 1u);
  EXPECT_EQ(d.pixel_textures[0].name, "diffuse");
  EXPECT_EQ(d.pixel_outputs, std::vector<std::string>{"color"});
}

// ---- The shader cache -----------------------------------------------------------------------

// A renderer with a shader target: it keeps the code each shader was created with.
class ShaderRenderer : public RecordingRenderer {
 public:
  // The target the cache sees. It defaults to HLSL9, for which the tests place code files under
  // shaders/HLSL9.
  int target = ShaderTool::TARGET_HLSL9;
  // When false, CreateShader records the attempt but leaves hardware unset and reports failure, as
  // a renderer that refuses the code would.
  bool create_succeeds = true;
  std::vector<std::string> created;  // "name|vertex code|pixel code"
  int released = 0;
  int GetShaderTarget() override { return target; }
  bool CreateShader(Shader* shader) override {
    // A null code pointer is recorded as an empty string, so the entry always has three
    // '|'-separated fields.
    created.push_back(std::string(shader->name) + "|" + (shader->vertex_code ? shader->vertex_code : "") + "|" +
                      (shader->pixel_code ? shader->pixel_code : ""));
    // The renderer itself is used as a non-null hardware marker. The tests only check hardware for
    // null or non-null.
    if (create_succeeds) shader->hardware = this;
    return create_succeeds;
  }
  // Counts releases and clears hardware, so a released shader looks unloaded to the cache.
  void ReleaseShader(Shader* shader) override {
    ++released;
    shader->hardware = nullptr;
  }
};

// Both objects live at file scope because the engine keeps pointers to them. SetUp resets both
// before each test.
ShaderRenderer renderer;
ProgramInterface record;
// Reads the shaders sub-table through the service table at each call, rather than holding a copy.
const ShaderServices* shaders() { return service_table.shaders; }

// Three inputs: position, color and texture coordinate 0. With these the cache test expects vertex
// format 7 and the third input at byte offset 16.
const char* kInputs =
    "<array id=\"vertex_input\"><node id=\"p\" semantic=\"POSITION\" /><node id=\"c\" semantic=\"COLOR\" />"
    "<node id=\"t\" semantic=\"TEXTURE_COORDINATE_0\" /></array>\n";

class ShaderCache : public FileSystemFixture {
 protected:
  // Assigning a fresh ShaderRenderer clears the records, the target and create_succeeds left by an
  // earlier test. This must happen before the renderer starts, because the start may already
  // create shaders.
  void SetUp() override {
    FileSystemFixture::SetUp();
    OV_AddSearchPath("res://", 0);
    renderer = ShaderRenderer();
    StartRenderer();
  }
  void TearDown() override {
    ::StopRenderer();
    FileSystemFixture::TearDown();
  }
  void StartRenderer() {
    UseRenderer(&renderer);
    // The program interface is zeroed and given a 640x480 video size before OVI_InitializeRenderer
    // reads it. Eye drawing is then begun so tests can draw straight away.
    memset(&record, 0, sizeof record);
    record.video.width = 640;
    record.video.height = 480;
    UseProgram(&record);
    // ASSERT in a void helper only returns from the helper; the test body goes on.
    ASSERT_TRUE(OVI_InitializeRenderer());
    OVI_BeginEyeDrawing();
  }
  // res://<name>.xml with the given arrays and HLSL9 code files for it.
  void Describe(const std::string& name, const std::string& arrays, bool code_files = true) {
    // With code_files, HLSL9 code files are written next to the description. The cache then hands
    // their text to the renderer, as the first cache test checks. Without them the cache has to
    // translate the description's sources.
    Write("res://" + name + ".xml", Xml(arrays));
    if (!code_files) return;
    Write("res://shaders/HLSL9/" + name + ".vertex", "vertex code of " + name);
    Write("res://shaders/HLSL9/" + name + ".pixel", "pixel code of " + name);
  }
  // Draws a 10 by 10 rectangle at the origin through the service table's pointers. The values are
  // only queued until OVI_FlushBatch.
  static void Rectangle() {
    float x = 0, y = 0, w = 10, h = 10;
    service_table.OV_DrawRectangle(&x, &y, &w, &h);
  }
};

// The shader's name is the file name with ".xml". The second lookup returns the same pointer and
// does not cache again, which is why the "Caching shader" message is logged exactly once.
TEST_F(ShaderCache, CodeFilesAreTheCodeAndNamesFindTheSameSlot) {
  Describe("glow", kInputs);
  Shader* glow = shaders()->GetShader("glow.xml");
  ASSERT_NE(glow, nullptr);
  EXPECT_NE(glow->hardware, nullptr);
  EXPECT_EQ(renderer.created, std::vector<std::string>{"glow.xml|vertex code of glow|pixel code of glow"});
  EXPECT_EQ(glow->vertex_format, 7);
  EXPECT_EQ(glow->inputs[2].offset, 16);
  EXPECT_EQ(shaders()->GetShader("glow.xml"), glow);
  EXPECT_EQ(Logged("Caching shader 'glow.xml'..."), 1);
  EXPECT_EQ(shaders()->MaximumTextureSize(), 4096);
}

// A name starting with '!' takes a slot without loading anything. This fills every slot; a new
// name then gets null and a logged message, while a name already present is still found.
TEST_F(ShaderCache, The129thNameFindsNoSlot) {
  for (int i = 0; i < SHADER_SLOTS; ++i) ASSERT_NE(shaders()->GetShader(("!slot" + std::to_string(i)).c_str()), nullptr);
  EXPECT_EQ(shaders()->GetShader("!one more"), nullptr);
  EXPECT_TRUE(LogsEachLine("Failed to load shader '!one more': Orvel is out of free shaders."));
  EXPECT_NE(shaders()->GetShader("!slot5"), nullptr);
  EXPECT_EQ(OVI_ShaderSlotsUsed(), SHADER_SLOTS);
  EXPECT_TRUE(renderer.created.empty());  // names starting with '!' are never loaded
}

TEST_F(ShaderCache, LoadFailuresAreReportedAndLeaveTheNameWithoutRendererData) {
  std::string ten_inputs, five_textures;
  // Ten NORMAL inputs and five 2D textures go over the cache's limits. These two cases fail after
  // a valid read.
  for (int i = 0; i < 10; ++i) ten_inputs += "<node id=\"i" + std::to_string(i) + "\" semantic=\"NORMAL\" />";
  for (int i = 0; i < 5; ++i) five_textures += "<node id=\"t" + std::to_string(i) + "\" type=\"2D\" />";
  Describe("ten", Array("vertex_input", ten_inputs));
  Describe("five", kInputs + Array("pixel_textures", five_textures));
  Describe("untranslated", kInputs + Array("sources", SourceNode("vertex", nullptr) + SourceNode("pixel", nullptr)), false);
  // Only GLSL21 sources exist, so translation for HLSL9 finds no vertex source.
  Describe("unsourced", kInputs + Array("sources", SourceNode("vertex", "GLSL21") + SourceNode("pixel", "GLSL21")), false);
  Describe("refused", kInputs);
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"ten.xml", "Failed to load shader 'ten.xml': Too many vertex inputs."},
      {"five.xml", "Failed to load shader 'five.xml': Too many pixel textures."},
      {"missing.xml", "Failed to read Shader XML file 'missing.xml':\nFile does not exist."},
      {"untranslated.xml",
       "Failed to translate vertex shader code for target HLSL9:\nError (5:1): syntax error\n"},
      {"untranslated.xml", "Failed to load shader: Failed to translate vertex shader code for target HLSL9."},
      {"unsourced.xml",
       "Failed to translate vertex shader code for target HLSL9:\nError: No vertex shader was found for target HLSL9.\n"},
      {"refused.xml", "Failed to load shader 'refused.xml' in renderer."},
  };
  // Every failure still returns a slot for the name, with no renderer data and no constants. A
  // failed translation logs two messages, so "untranslated.xml" appears twice in the cases.
  for (const Case& c : cases) {
    // Only the "refused" case fails in the renderer. All the others must fail before CreateShader,
    // or it would succeed.
    renderer.create_succeeds = strcmp(c.name, "refused.xml") != 0;
    Shader* shader = shaders()->GetShader(c.name);
    ASSERT_NE(shader, nullptr) << c.name;
    EXPECT_EQ(shader->hardware, nullptr) << c.name;
    EXPECT_EQ(shader->vertex_constants, nullptr) << c.name;
    EXPECT_TRUE(LogsEachLine(c.message)) << c.message;
  }
  // Drawing with a shader that did not load uses the renderer's own drawing (no built-in shader
  // for HLSL9).
  shaders()->SetShader(shaders()->GetShader("refused.xml"));
  // drawing.shader is null after selecting the refused shader, because HLSL9 has no built-in
  // shader.
  EXPECT_EQ(drawing.shader, nullptr);
}

// POSITION with NORMAL gives vertex format 9. The cache logs the format as invalid but still
// creates the shader in the renderer.
TEST_F(ShaderCache, AnInvalidInputFormatIsReportedAndTheShaderStillLoads) {
  Describe("odd", Array("vertex_input", "<node id=\"p\" semantic=\"POSITION\" /><node id=\"n\" semantic=\"NORMAL\" />"));
  Shader* odd = shaders()->GetShader("odd.xml");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(Logged("Failed to load shader 'odd.xml': The vertex input format is invalid."), 1);
  EXPECT_NE(odd->hardware, nullptr);
  EXPECT_EQ(odd->vertex_format, 9);
}

// Pixel constants are numbered in declaration order: flag is 0 and tint is 1. Textures likewise:
// base is 0 and mask is 1. Vertex and pixel names are separate, so scale is found only among
// vertex constants. A null shader gives -1.
TEST_F(ShaderCache, ConstantsAreFoundByNameAndSetWhole) {
  Describe("tint", kInputs + Array("vertex_constants", "<node id=\"scale\" type=\"FLOAT\" />") +
                       Array("pixel_constants", "<node id=\"flag\" type=\"BOOL\" /><node id=\"tint\" type=\"FLOAT4\" count=\"2\" />") +
                       Array("pixel_textures", "<node id=\"base\" type=\"2D\" /><node id=\"mask\" type=\"2D\" />"));
  Shader* tint = shaders()->GetShader("tint.xml");
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(shaders()->GetPixelConstantIndex(tint, "tint"), 1);
  EXPECT_EQ(shaders()->GetPixelConstantIndex(tint, "scale"), -1);
  EXPECT_EQ(shaders()->GetVertexConstantIndex(tint, "scale"), 0);
  EXPECT_EQ(shaders()->GetPixelTextureIndex(tint, "mask"), 1);
  EXPECT_EQ(shaders()->GetPixelTextureIndex(tint, "other"), -1);
  EXPECT_EQ(shaders()->GetPixelConstantIndex(nullptr, "tint"), -1);
  // scale FLOAT takes 4 bytes, flag BOOL takes 4 and tint, two FLOAT4, takes 32.
  EXPECT_EQ(tint->constant_data_size, 4 + 4 + 32);

  const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  tint->constants_applied = true;
  // Setting the constant marks the shader's constants as not yet applied and leaves the
  // per-constant changed flag false.
  shaders()->SetPixelConstant(tint, 1, 1, two);  // the whole declared count is copied
  EXPECT_EQ(memcmp(tint->pixel_constants[1].data, two, sizeof two), 0);
  EXPECT_FALSE(tint->pixel_constants[1].changed);
  EXPECT_FALSE(tint->constants_applied);
  const float half = 0.5f;
  shaders()->SetVertexConstant(tint, 0, 1, &half);
  EXPECT_EQ(*static_cast<float*>(tint->vertex_constants[0].data), 0.5f);
  // Index 2 is past the two pixel constants, so nothing is written.
  shaders()->SetPixelConstant(tint, 2, 1, two);  // outside the list: nothing
  // A shader without renderer data takes no constants.
  renderer.create_succeeds = false;
  // The reload fails in the renderer and drops the constants. The following set must then do
  // nothing with the null list.
  ASSERT_TRUE(shaders()->ReloadShader(tint) == 0);
  shaders()->SetPixelConstant(tint, 1, 1, two);
  EXPECT_EQ(tint->pixel_constants, nullptr);
}

// wvp must equal P·(V·W), vp must equal P·V and w the world matrix. plain has no semantic and
// stays all zero. The values are written when the batch is flushed for a draw.
TEST_F(ShaderCache, SemanticConstantsFollowTheTransformStacksBeforeEachDraw) {
  Describe("space", kInputs + Array("vertex_constants",
                                    "<node id=\"wvp\" type=\"FLOAT4X4\" semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\" />"
                                    "<node id=\"plain\" type=\"FLOAT4X4\" />") +
                        Array("pixel_constants", "<node id=\"vp\" type=\"FLOAT4X4\" semantic=\"VIEW_PROJECTION_TRANSFORM\" />"
                                                 "<node id=\"w\" type=\"FLOAT4X4\" semantic=\"WORLD_TRANSFORM\" />"));
  Shader* space = shaders()->GetShader("space.xml");
  ASSERT_NE(space, nullptr);
  shaders()->SetShader(space);
  EXPECT_EQ(drawing.shader, space);
  OV_Matrix world, view, projection;
  OVI_Identity(&world);
  world.m[3] = 7;  // a translation
  OVI_Identity(&view);
  view.m[0] = 2;  // a scale
  OVI_Identity(&projection);
  projection.m[5] = 3;
  service_table.OV_PushTransform(&world);
  service_table.OV_PushViewTransform(&view);
  service_table.OV_PushProjectionTransform(&projection);
  Rectangle();
  OVI_FlushBatch();
  OV_Matrix w, v, p, vw, expected;
  service_table.OV_GetTransform(&w);
  service_table.OV_GetViewTransform(&v);
  service_table.OV_GetProjectionTransform(&p);
  OVI_Multiply(&v, &w, &vw);
  OVI_Multiply(&p, &vw, &expected);
  EXPECT_EQ(memcmp(space->vertex_constants[0].data, &expected, sizeof expected), 0);
  OVI_Multiply(&p, &v, &expected);
  EXPECT_EQ(memcmp(space->pixel_constants[0].data, &expected, sizeof expected), 0);
  EXPECT_EQ(memcmp(space->pixel_constants[1].data, &w, sizeof w), 0);
  OV_Matrix zero = {};
  EXPECT_EQ(memcmp(space->vertex_constants[1].data, &zero, sizeof zero), 0);
  EXPECT_TRUE(space->vertex_constants[0].changed);
  // Unchanged stacks leave the constants alone: compared before copying.
  space->vertex_constants[0].changed = false;
  space->constants_applied = true;
  Rectangle();
  OVI_FlushBatch();
  EXPECT_FALSE(space->vertex_constants[0].changed);
  EXPECT_TRUE(space->constants_applied);
  // The products are kept while the stacks' tops stay: draws cost no matrix products.
  int products = OVI_TransformProductsComputed();
  for (int i = 0; i < 5; ++i) {
    Rectangle();
    OVI_FlushBatch();
  }
  EXPECT_EQ(products, OVI_TransformProductsComputed());
  // After the world stack is popped, the next draw marks wvp changed again and the test expects
  // exactly three more products.
  service_table.OV_PopTransform();
  Rectangle();
  OVI_FlushBatch();
  EXPECT_TRUE(space->vertex_constants[0].changed);
  EXPECT_EQ(products + 3, OVI_TransformProductsComputed());
  // The view and projection pushes are undone so the stacks end as they began.
  service_table.OV_PopViewTransform();
  service_table.OV_PopProjectionTransform();
}

// The file is rewritten with a new pixel constant. Reloading must release the old renderer shader
// once and pick up the new constant. The reloaded shader stays the one drawn with, after one
// SetShader to the renderer's own drawing and one back.
TEST_F(ShaderCache, ReloadReadsTheFileAgainAndKeepsTheShaderCurrent) {
  Describe("live", kInputs);
  Shader* live = shaders()->GetShader("live.xml");
  shaders()->SetShader(live);
  Write("res://live.xml", Xml(kInputs + Array("pixel_constants", "<node id=\"glow\" type=\"FLOAT\" />")));
  renderer.calls.clear();
  EXPECT_TRUE(shaders()->ReloadShader(live));
  EXPECT_EQ(shaders()->GetPixelConstantIndex(live, "glow"), 0);
  EXPECT_EQ(renderer.released, 1);
  EXPECT_EQ(drawing.shader, live);
  EXPECT_EQ(renderer.Calls("SetShader").size(), 2u);  // to the built-in (none) and back
  // A reload that fails leaves the renderer's own drawing current.
  Write("res://live.xml", Xml("", "0"));
  EXPECT_FALSE(shaders()->ReloadShader(live));
  EXPECT_EQ(drawing.shader, nullptr);
  EXPECT_TRUE(LogsEachLine("Failed to read Shader XML file 'live.xml':\nFile is of invalid version."));
}

// The second value differs from the first with no reload in between. The test asserts each call
// reads the file on disk again.
TEST_F(ShaderCache, UserValuesAreReadFromTheFileEachTime) {
  Describe("tuned", kInputs + Array("user", "<node id=\"speed\" value=\"3.5\" />"));
  Shader* tuned = shaders()->GetShader("tuned.xml");
  EXPECT_STREQ(shaders()->GetUserValue(tuned, "speed"), "3.5");
  EXPECT_EQ(shaders()->GetUserValue(tuned, "size"), nullptr);
  Write("res://tuned.xml", Xml(kInputs + Array("user", "<node id=\"speed\" value=\"4\" />")));
  EXPECT_STREQ(shaders()->GetUserValue(tuned, "speed"), "4");
}

// Ending the frame and shutting the renderer down releases the XML shader. Starting it again
// creates that shader anew, so two creations are recorded. The '!' placeholder never gets renderer
// data.
TEST_F(ShaderCache, ARendererRestartReleasesAndReloadsTheXmlShaders) {
  Describe("kept", kInputs);
  Shader* kept = shaders()->GetShader("kept.xml");
  Shader* placeholder = shaders()->GetShader("!later");
  OVI_EndFrameDrawing();
  OVI_ShutdownRenderer();
  EXPECT_EQ(kept->hardware, nullptr);
  EXPECT_EQ(renderer.released, 1);
  ASSERT_TRUE(OVI_InitializeRenderer());
  EXPECT_NE(kept->hardware, nullptr);
  EXPECT_EQ(placeholder->hardware, nullptr);
  EXPECT_EQ(renderer.created.size(), 2u);
}

// Each pass ends the frame SetUp or the last pass began, switches the target and restarts the
// renderer. A GLSL-family target gets a built-in shader named "default", and it is the only shader
// created. Its code begins with the target's version line.
TEST_F(ShaderCache, GlslTargetsHaveABuiltInShaderThatNullSelects) {
  for (int target : {ShaderTool::TARGET_GLSL21, ShaderTool::TARGET_ESSL20}) {
    OVI_EndFrameDrawing();
    OVI_ShutdownRenderer();
    renderer.target = target;
    renderer.created.clear();
    ASSERT_TRUE(OVI_InitializeRenderer());
    Shader* built_in = OVI_DefaultShader();
    ASSERT_NE(built_in, nullptr);
    // Made again after each renderer start, in the same slot.
    ASSERT_EQ(renderer.created.size(), 1u);
    const std::string version = target == ShaderTool::TARGET_GLSL21 ? "#version 120\n" : "#version 100\n";
    EXPECT_EQ(renderer.created[0].rfind("default|" + version + "attribute vec4 _in_position;\n", 0), 0u);
    EXPECT_NE(built_in->hardware, nullptr);
    EXPECT_EQ(shaders()->GetVertexConstantIndex(built_in, "world_view_proj"), 0);
    EXPECT_EQ(shaders()->GetPixelTextureIndex(built_in, "diffuse"), 0);
    // For these targets null selects the built-in shader, not the renderer's own drawing.
    shaders()->SetShader(nullptr);
    EXPECT_EQ(drawing.shader, built_in);
    // Begins eye drawing again so the next pass can end the frame as this one did.
    OVI_BeginEyeDrawing();
  }
  // The built-in shader is reachable by its name like any other slot.
  EXPECT_EQ(shaders()->GetShader("default"), OVI_DefaultShader());
}

// Bitmap with a texture, as the bitmap table leaves a loaded one.
Bitmap TexturedBitmap(void* texture) {
  // Marked done and given hardware so the bitmap counts as loaded. The texture pointer is what the
  // tests compare against the renderer's stage.
  Bitmap bitmap = {};
  bitmap.name = const_cast<char*>("picture");
  bitmap.width = bitmap.height = 8;
  bitmap.state = BITMAP_STATE_DONE;
  bitmap.hardware = BitmapHardware{1, 8, 8, texture, 0.0f, 0.0f, 1.0f, 1.0f};
  return bitmap;
}

// The shader's texture is set once. A rectangle without a bitmap must keep it on stage 0 and cause
// no further texture call.
TEST_F(ShaderCache, AQuadWithoutBitmapKeepsTheShadersTexture) {
  Describe("sampled", kInputs + Array("pixel_textures", "<node id=\"base\" type=\"2D\" />"));
  Shader* sampled = shaders()->GetShader("sampled.xml");
  int texture = 0;
  Bitmap picture = TexturedBitmap(&texture);
  shaders()->SetShader(sampled);
  shaders()->SetTexture(0, &picture);
  renderer.calls.clear();
  Rectangle();
  OVI_FlushBatch();
  EXPECT_TRUE(renderer.Calls("SetTexture ").empty());
  EXPECT_EQ(drawing.stage_texture[0], &texture);
  // Without a shader a quad without bitmap draws untextured.
  shaders()->SetShader(nullptr);
  Rectangle();
  OVI_FlushBatch();
  EXPECT_EQ(drawing.stage_texture[0], nullptr);
}

TEST_F(ShaderCache, EachEyePassHandsTheCurrentShaderToTheRendererAgain) {
  Describe("eye", kInputs);
  shaders()->SetShader(shaders()->GetShader("eye.xml"));
  Rectangle();
  OVI_FlushBatch();
  renderer.calls.clear();
  // Starting an eye pass must make the cache hand the current shader to the renderer once more
  // before the next draw.
  renderer.SetEye(0);  // a renderer may drop its shader when an eye pass starts
  OVI_BeginEyeDrawing();
  Rectangle();
  OVI_FlushBatch();
  EXPECT_EQ(renderer.Calls("SetShader").size(), 1u);
}

}  // namespace
