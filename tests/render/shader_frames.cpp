// A game's own shader drawn by the Direct3D 9 renderer through the engine's frame, checked by
// tests/render/check_pixels.py: a shader described in XML with HLSL9 code files, whose pixel
// shader outputs a colour from a pixel constant the program sets, beside a rectangle drawn
// without a shader; and a description whose translation fails, reported, with drawing falling
// back to the renderer's own pipeline. Then frames drawn as the bundled sample draws them: textured
// sprites, a band in the shader with the constant set after selecting it, a plain square, and the
// FPS counter of the overlay, whose text is the last thing drawn before the next frame's band. The
// sample's own description (translated sources, vertex colour times a pixel constant) must load.
// Then 3x3 and 2x2 matrix constants and the reciprocal dimensions of the texture at stage 1; last,
// a shader asked for while the device is lost, drawn once it is back. Natively the OpenGL
// renderer draws the same frames from GLSL 1.20 code files; the reciprocal dimensions (an HLSL9
// constant) and the lost device are Direct3D's and left out there.
#ifdef _WIN32
#include <windows.h>
#endif

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/core_state.h"
#include "base/log.h"
#include "core/frame.h"
#include "core/service_table.h"
#include "core/video.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "os/ov_os.h"
#include "platform/ov_window.h"
#include "render/bitmap.h"
#include "render/shader.h"
#include "resources/fonts.h"
#include "resources/image_loader.h"
#include "tests/render/frame_program.h"
#include "tests/render/pixel_stage.h"
#include "tests/support/engine_states.h"

namespace {

const EngineServices& ov = service_table;
ProgramInterface record;
std::vector<ExpectedPixel> expected;
std::vector<std::string> log_lines;
Shader* tint = nullptr;
Shader* broken = nullptr;
Shader* band = nullptr;
Shader* matrices = nullptr;
Shader* tint_while_lost = nullptr;
Shader* dimensions = nullptr;
Bitmap* sprite = nullptr;
int stage = 1;

#ifdef _WIN32
const char* kTargetName = "HLSL9";
#else
const char* kTargetName = "GLSL21";
#endif

const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char* kInputs =
    "<array id=\"info\"><node id=\"version\" value=\"2\" /><node id=\"revision\" value=\"1\" /></array>\n"
    "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\" /><node id=\"color\" semantic=\"COLOR\" />"
    "<node id=\"uv\" semantic=\"TEXTURE_COORDINATE_0\" /></array>\n"
    "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\" /></array>\n"
    "<array id=\"pixel_output\"><node id=\"color\" /></array>\n";

#ifdef _WIN32
// The pixel colour comes from a constant; the vertex shader places the quad with the engine's
// world-view-projection matrix (written transposed, so rows of the constant are the matrix's
// columns: the row vector times the matrix).
const char* kVertexCode =
    "float4x4 world_view_proj;\n"
    "float4 main(float4 position : POSITION) : POSITION\n"
    "{\n"
    "    return position.x * world_view_proj[0] + position.y * world_view_proj[1] +\n"
    "           position.z * world_view_proj[2] + position.w * world_view_proj[3];\n"
    "}\n";
const char* kPixelCode =
    "float4 tint;\n"
    "float4 main() : COLOR0\n"
    "{\n"
    "    return tint;\n"
    "}\n";

// Matrix constants of the smaller sizes: a colour read from rows of a 3x3 and a 2x2 constant.
const char* kMatrixPixelCode =
    "float3x3 shear;\n"
    "float2x2 turn;\n"
    "float4 main() : COLOR0\n"
    "{\n"
    "    return float4(shear[1].x + turn[1].x, shear[1].y, shear[1].z, 1.0);\n"
    "}\n";
#else
// The same shaders as GLSL 1.20 code files for the OpenGL renderer: a GLSL matrix constant holds
// the transpose of the shading language's (it is handed over transposed), so m[1] is row 1 there too.
const char* kVertexCode =
    "#version 120\n"
    "attribute vec4 _in_position;\n"
    "uniform mat4 world_view_proj;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = world_view_proj * _in_position;\n"
    "}\n";
const char* kPixelCode =
    "#version 120\n"
    "uniform vec4 tint;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = tint;\n"
    "}\n";
const char* kMatrixPixelCode =
    "#version 120\n"
    "uniform mat3 shear;\n"
    "uniform mat2 turn;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(shear[1].x + turn[1].x, shear[1].y, shear[1].z, 1.0);\n"
    "}\n";
#endif
// A colour from the reciprocal dimensions of the texture at stage 1 (a Direct3D 9 constant).
const char* kDimensionsPixelCode =
    "float2 _const_reciprocal_texture_dimensions_1;\n"
    "float4 main() : COLOR0\n"
    "{\n"
    "    return float4(_const_reciprocal_texture_dimensions_1 * 4.0, 0.0, 1.0);\n"
    "}\n";

void WriteShaderFiles() {
  WriteFile("tint.xml", std::string(kHeader) + "<root>\n" + kInputs +
                            "<array id=\"vertex_constants\"><node id=\"world_view_proj\" type=\"FLOAT4X4\" "
                            "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\" /></array>\n"
                            "<array id=\"pixel_constants\"><node id=\"tint\" type=\"FLOAT4\" /></array>\n</root>\n");
  OVOS_CreateFolder("shaders");
  OVOS_CreateFolder((std::string("shaders/") + kTargetName).c_str());
  auto code_file = [](const char* name) { return std::string("shaders/") + kTargetName + "/" + name; };
  WriteFile(code_file("tint.vertex").c_str(), kVertexCode);
  WriteFile(code_file("tint.pixel").c_str(), kPixelCode);
  // The same shader under another name, asked for while the device is lost.
  WriteFile("lost.xml", std::string(kHeader) + "<root>\n" + kInputs +
                            "<array id=\"vertex_constants\"><node id=\"world_view_proj\" type=\"FLOAT4X4\" "
                            "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\" /></array>\n"
                            "<array id=\"pixel_constants\"><node id=\"tint\" type=\"FLOAT4\" /></array>\n</root>\n");
  WriteFile(code_file("lost.vertex").c_str(), kVertexCode);
  WriteFile(code_file("lost.pixel").c_str(), kPixelCode);
  WriteFile("matrices.xml", std::string(kHeader) + "<root>\n" + kInputs +
                                "<array id=\"vertex_constants\"><node id=\"world_view_proj\" type=\"FLOAT4X4\" "
                                "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\" /></array>\n"
                                "<array id=\"pixel_constants\"><node id=\"shear\" type=\"FLOAT3X3\" />"
                                "<node id=\"turn\" type=\"FLOAT2X2\" /></array>\n</root>\n");
  WriteFile(code_file("matrices.vertex").c_str(), kVertexCode);
  WriteFile(code_file("matrices.pixel").c_str(), kMatrixPixelCode);
  WriteFile("dimensions.xml", std::string(kHeader) + "<root>\n" + kInputs +
                                  "<array id=\"vertex_constants\"><node id=\"world_view_proj\" type=\"FLOAT4X4\" "
                                  "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\" /></array>\n</root>\n");
  WriteFile(code_file("dimensions.vertex").c_str(), kVertexCode);
  WriteFile(code_file("dimensions.pixel").c_str(), kDimensionsPixelCode);
  // No code files: the sources are translated, and these are no shader at all.
  WriteFile("broken.xml", std::string(kHeader) + "<root>\n" + kInputs +
                              "<array id=\"sources\"><node type=\"vertex\"><![CDATA[\nnot a shader\n]]></node>"
                              "<node type=\"pixel\"><![CDATA[\nnot a shader either\n]]></node></array>\n</root>\n");
  // The sample's own description: translated for the renderer, each pixel the constant "tint"
  // (no colour passes between the stages: Wine mishandles COLOR interpolators from vs_3_0 to ps_3_0).
  WriteFile("band.xml", std::string(kHeader) +
                            "<root>\n"
                            "<array id=\"info\"><node id=\"version\" value=\"2\" /><node id=\"revision\" value=\"1\" /></array>\n"
                            "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\" />"
                            "<node id=\"color\" semantic=\"COLOR\" /><node id=\"uv\" semantic=\"TEXTURE_COORDINATE_0\" /></array>\n"
                            "<array id=\"vertex_constants\"><node id=\"world_view_proj\" type=\"FLOAT4X4\" "
                            "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\" /></array>\n"
                            "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\" />"
                            "<node id=\"uv\" type=\"FLOAT2\" semantic=\"TEXTURE_COORDINATE\" /></array>\n"
                            "<array id=\"pixel_constants\"><node id=\"tint\" type=\"FLOAT4\" /></array>\n"
                            "<array id=\"pixel_output\"><node id=\"color\" /></array>\n"
                            "<array id=\"sources\"><node type=\"vertex\"><![CDATA[\nvoid main()\n{\n"
                            "\toutput.position = input.position * world_view_proj;\n\toutput.uv = input.uv;\n}\n]]></node>"
                            "<node type=\"pixel\"><![CDATA[\nvoid main()\n{\n\toutput.color = tint;\n}\n]]></node>"
                            "</array>\n</root>\n");
}

// An 8x8 sprite in two colours, saved as PNG and loaded through the bitmap table as the sample
// loads its sprite.
Bitmap* LoadSprite() {
  static unsigned char pixels[8 * 8 * 4];
  for (int i = 0; i < 64; ++i) {
    unsigned char* p = pixels + i * 4;
    bool left = i % 8 < 4;
    p[0] = left ? 255 : 0;  // blue, green, red, alpha
    p[1] = 0;
    p[2] = left ? 0 : 255;
    p[3] = 255;
  }
  Bitmap made;
  memset(&made, 0, sizeof made);
  made.name = const_cast<char*>("sprite");
  made.width = made.height = made.image_width = made.image_height = 8;
  made.pixels = pixels;
  made.flags = BITMAP_FLAG_ALPHA;
  made.state = BITMAP_STATE_DONE;
  if (!OVI_ImageLoader()->SaveImage(&made, "res://sprite.png", 100)) return nullptr;
  return ov.OV_LoadBitmap("res://sprite.png", 4);
}

// The TrueType font the overlay draws with, beside the program as the runtime's folder has it.
bool InstallGlobalFont() {
  FILE* in = fopen(GLOBAL_TTF, "rb");
  if (!in) return false;
  std::string bytes;
  char chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, got);
  fclose(in);
  WriteFile("global.ttf", bytes);
  return !bytes.empty();
}

void KeepLog(int, const char* line) { log_lines.push_back(line); }

bool WasLogged(const char* text) {
  for (const std::string& line : log_lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

ov_bool OV_CALL Init() { return 1; }

void Rectangle(float x, float y, float w, float h, float r, float g, float b) {
  ov.OV_SetColor(&r, &g, &b);
  ov.OV_DrawRectangle(&x, &y, &w, &h);
}

// As the sample: sprites, then the band in a shader with the tint set after selecting the shader,
// then a rectangle without a shader. The band is the orange constant.
void RenderLikeTheSample() {
  ov.OV_Clear(0.2f, 0.4f, 0.6f);
  float one = 1.0f;
  ov.OV_SetColor(&one, &one, &one);
  for (int i = 0; i < 4; ++i) {
    float x = 60.0f + 100.0f * i, y = 80.0f, angle = 0.3f * i, scale = 4.0f;
    ov.OV_DrawBitmapTransformed(sprite, &x, &y, &angle, &scale);
  }
  const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  Shader* shader = band;
  ov.shaders->SetShader(shader);
  ov.shaders->SetPixelConstant(shader, ov.shaders->GetPixelConstantIndex(shader, "tint"), 1, orange);
  Rectangle(48, 260, 384, 40, 1, 1, 1);
  ov.shaders->SetShader(nullptr);
  Rectangle(420, 150, 32, 32, 0.8f, 0.8f, 0);
}

// Blue background; a green rectangle from the shader's constant although the vertex colour is
// red; a red one without a shader; a yellow one "with" the shader that failed to load.
// The 3x3 and 2x2 constants set column by column, as FLOAT4X4 constants are (the shader reads row
// 1 of each), and the dimensions of the 8x8 sprite bound to stage 1 only.
void RenderMatrices() {
  ov.OV_Clear(0.2f, 0.4f, 0.6f);
  // Rows (0.1, 0.2, 0.3), (0, 1, 0.5), (0.7, 0.8, 0.9) and (0.1, 0.2), (0.75, 0.4).
  const float shear[9] = {0.1f, 0.0f, 0.7f, 0.2f, 1.0f, 0.8f, 0.3f, 0.5f, 0.9f};
  const float turn[4] = {0.1f, 0.75f, 0.2f, 0.4f};
  ov.shaders->SetShader(matrices);
  ov.shaders->SetPixelConstant(matrices, ov.shaders->GetPixelConstantIndex(matrices, "shear"), 1, shear);
  ov.shaders->SetPixelConstant(matrices, ov.shaders->GetPixelConstantIndex(matrices, "turn"), 1, turn);
  Rectangle(40, 40, 160, 100, 1, 0, 0);
  ov.shaders->SetShader(dimensions);
  ov.shaders->SetTexture(1, sprite);
  Rectangle(240, 40, 160, 100, 1, 0, 0);
  ov.shaders->SetTexture(1, nullptr);
  ov.shaders->SetShader(nullptr);
}

// The tint shader loaded while the device was lost, green from its constant.
void RenderAfterLostDevice() {
  ov.OV_Clear(0.2f, 0.4f, 0.6f);
  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  ov.shaders->SetShader(tint_while_lost);
  ov.shaders->SetPixelConstant(tint_while_lost, ov.shaders->GetPixelConstantIndex(tint_while_lost, "tint"), 1, green);
  Rectangle(40, 40, 200, 120, 1, 0, 0);
  ov.shaders->SetShader(nullptr);
}

void OV_CALL Render(float) {
  if (stage == 4) return RenderAfterLostDevice();
  if (stage == 3) return RenderMatrices();
  if (stage == 2) return RenderLikeTheSample();
  ov.OV_Clear(0.2f, 0.4f, 0.6f);
  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  ov.shaders->SetShader(tint);
  ov.shaders->SetPixelConstant(tint, ov.shaders->GetPixelConstantIndex(tint, "tint"), 1, green);
  Rectangle(40, 40, 200, 120, 1, 0, 0);
  ov.shaders->SetShader(nullptr);
  Rectangle(300, 40, 100, 100, 1, 0, 0);
  ov.shaders->SetShader(broken);
  Rectangle(300, 180, 100, 100, 1, 1, 0);
  ov.shaders->SetShader(nullptr);
}

void Expect(const char* name, int x, int y, int r, int g, int b) { expected.push_back(ExpectedPixel{name, x, y, r, g, b, 3}); }

bool Stage(int number) { return ShowStage(number, &expected); }

}  // namespace

FRAME_PROGRAM_MAIN(command_line) {
  WriteShaderFiles();
  StartEngine();
  OVI_SetLogSink(KeepLog);
  OVFS_SetBaseFolder("res", ".");
  OVFS_Start();
  OV_AddSearchPath("res://", 0);
  if (!OpenFrameWindow("shader_frames", &record, "ORVEL shader frames", Init, Render)) return 1;
  EnterRunLoop();

  tint = ov.shaders->GetShader("tint.xml");
  broken = ov.shaders->GetShader("broken.xml");
  band = ov.shaders->GetShader("band.xml");
  bool ok = true;
  if (!band || !band->hardware) {
    fprintf(stderr, "shader_frames: the translated shader did not load\n");
    ok = false;
  }
  if (!tint || !tint->hardware) {
    fprintf(stderr, "shader_frames: the shader with code files did not load\n");
    ok = false;
  }
  std::string failed = std::string("Failed to translate vertex shader code for target ") + kTargetName;
  if (!broken || broken->hardware || !WasLogged((failed + ":").c_str()) ||
      !WasLogged(("Failed to load shader: " + failed + ".").c_str())) {
    fprintf(stderr, "shader_frames: the failed translation was not reported\n");
    ok = false;
  }
  for (const std::string& line : log_lines)
    if (line.find("shader") != std::string::npos || line.find("Shader") != std::string::npos)
      fprintf(stderr, "shader_frames log: %s\n", line.c_str());

  Expect("shader_centre", 140, 100, 0, 255, 0);
  Expect("shader_top_left", 43, 43, 0, 255, 0);
  Expect("shader_bottom_right", 237, 157, 0, 255, 0);
  Expect("left_of_shader", 36, 100, 51, 102, 153);
  Expect("below_shader", 140, 164, 51, 102, 153);
  Expect("fixed_pipeline", 350, 90, 255, 0, 0);
  Expect("fallback", 350, 230, 255, 255, 0);
  Expect("background", 450, 300, 51, 102, 153);
  ok = Stage(1) && ok;

  sprite = LoadSprite();
  if (!sprite || !InstallGlobalFont() || !OVI_InitializeGlobalFont()) {
    fprintf(stderr, "shader_frames: no sprite or no TrueType font for the sample's frame\n");
    ok = false;
  }
  UseFeatures("SHOW_FPS");
  stage = 2;
  Expect("band_left", 60, 280, 255, 128, 0);
  Expect("band_centre", 240, 280, 255, 128, 0);
  Expect("band_right", 420, 280, 255, 128, 0);
  Expect("below_band", 240, 306, 51, 102, 153);
  Expect("sprite", 50, 80, 0, 0, 255);
  Expect("square", 436, 166, 204, 204, 0);
  ok = Stage(2) && ok;

  matrices = ov.shaders->GetShader("matrices.xml");
#ifdef _WIN32
  dimensions = ov.shaders->GetShader("dimensions.xml");
  const bool dimensions_loaded = dimensions && dimensions->hardware;
#else
  const bool dimensions_loaded = true;  // an HLSL9 constant: no GLSL code to draw it with
#endif
  if (!matrices || !matrices->hardware || !dimensions_loaded) {
    fprintf(stderr, "shader_frames: the matrix or dimensions shader did not load\n");
    ok = false;
  }
  stage = 3;
  // Row 1 of shear (0, 1, 0.5) plus row 1 of turn's first element (0.75) in red: a constant read
  // as columns, or not written, shows another colour.
  Expect("matrix_rows", 120, 90, 191, 255, 128);
#ifdef _WIN32
  // 4 / 8 for the 8x8 sprite's texture in both directions.
  Expect("stage_1_dimensions", 320, 90, 128, 128, 0);
#endif
  ok = Stage(3) && ok;

#ifdef _WIN32

  // A shader asked for while the device is lost (here: a reset that failed) is drawn once the
  // device is back, without a renderer restart.
  RendImpD3D9* renderer = OVI_Direct3D9Renderer();
  renderer->PresentParameters().BackBufferCount = 100;
  if (renderer->Reset() || renderer->DeviceValid()) {
    fprintf(stderr, "shader_frames: the failing reset left the device valid\n");
    ok = false;
  }
  tint_while_lost = ov.shaders->GetShader("lost.xml");
  renderer->PresentParameters().BackBufferCount = 0;
  if (!renderer->Reset()) {
    fprintf(stderr, "shader_frames: the device did not come back\n");
    ok = false;
  }
  if (!tint_while_lost || !tint_while_lost->hardware) {
    fprintf(stderr, "shader_frames: the shader asked for while the device was lost has no renderer data\n");
    ok = false;
  }
  stage = 4;
  Expect("shader_after_lost_device", 140, 100, 0, 255, 0);
  ok = Stage(4) && ok;
#endif

  StopRenderer();
  OVI_DestroyWindow();
  OVFS_Stop();
  OVI_SetLogSink(nullptr);
  return ok ? 0 : 1;
}
