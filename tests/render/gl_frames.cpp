// Frames drawn through the engine's drawing operations by the OpenGL 2.1 renderer in the SDL2
// window, each with the pixels it must show, for tests/render/check_pixels.py: solid rectangles,
// every blend mode over a known background, a scissored draw, a render target drawn to the screen
// (and read back), a render target with a depth bitmap and the depth test, triangles with vertex
// colours, a turned, scaled bitmap made from known pixels,
// the same pixels saved as PNG, JPEG and TGA files and loaded back as bitmaps; then shaders the
// translator wrote in GLSL 1.20 from their descriptions: a texture sampled through a game's shader
// and tinted by a constant, and colours read from 3x3 and 2x2 matrix constants. Then the same
// after a change to another window size. Ends with 77 (skipped) when there is no X display.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/core_state.h"
#include "core/service_table.h"
#include "core/video.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "platform/ov_window.h"
#include "render/bitmap.h"
#include "render/drawing_state.h"
#include "render/gl/renderer_gl.h"
#include "render/shader.h"
#include "render/targets.h"
#include "resources/bitmaps.h"
#include "resources/image_loader.h"
#include "tests/render/frame_scene.h"
#include "tests/render/pixel_stage.h"
#include "tests/support/engine_states.h"

#include <SDL.h>

namespace {

const EngineServices& ov = service_table;
ProgramInterface record;
Bitmap target, known, depth_target, depth;
unsigned char known_pixels[8 * 8 * 4];
std::vector<ExpectedPixel> expected;
Bitmap* files[3];  // the known pixels through PNG, JPEG and TGA files
const char* const kFileNames[3] = {"res://known.png", "res://known.jpg", "res://known.tga"};
Shader* textured = nullptr;
Shader* matrices = nullptr;

const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
    "<array id=\"info\"><node id=\"version\" value=\"2\" /><node id=\"revision\" value=\"1\" /></array>\n"
    "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\" /><node id=\"color\" semantic=\"COLOR\" />"
    "<node id=\"uv\" semantic=\"TEXTURE_COORDINATE_0\" /></array>\n"
    "<array id=\"vertex_constants\"><node id=\"world_view_proj\" type=\"FLOAT4X4\" "
    "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\" /></array>\n"
    "<array id=\"pixel_output\"><node id=\"color\" /></array>\n";

// The texture sampled at the interpolated coordinate, times the vertex colour and the tint.
const char* kTexturedShader =
    "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\" />"
    "<node id=\"color\" type=\"FLOAT4\" semantic=\"COLOR\" /><node id=\"uv\" type=\"FLOAT2\" "
    "semantic=\"TEXTURE_COORDINATE\" /></array>\n"
    "<array id=\"pixel_constants\"><node id=\"tint\" type=\"FLOAT4\" /></array>\n"
    "<array id=\"pixel_textures\"><node id=\"diffuse\" type=\"2D\" /></array>\n"
    "<array id=\"sources\"><node type=\"vertex\"><![CDATA[\nvoid main()\n{\n"
    "\toutput.position = input.position * world_view_proj;\n\toutput.color = input.color;\n"
    "\toutput.uv = input.uv;\n}\n]]></node>"
    "<node type=\"pixel\"><![CDATA[\nvoid main()\n{\n"
    "\toutput.color = sampleTexture(texture.diffuse, input.uv) * input.color * tint;\n}\n]]></node>"
    "</array>\n</root>\n";

// A colour from row 1 of a 3x3 and of a 2x2 constant.
const char* kMatrixShader =
    "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\" /></array>\n"
    "<array id=\"pixel_constants\"><node id=\"shear\" type=\"FLOAT3X3\" /><node id=\"turn\" type=\"FLOAT2X2\" />"
    "</array>\n"
    "<array id=\"sources\"><node type=\"vertex\"><![CDATA[\nvoid main()\n{\n"
    "\toutput.position = input.position * world_view_proj;\n}\n]]></node>"
    "<node type=\"pixel\"><![CDATA[\nvoid main()\n{\n"
    "\toutput.color = float4(shear[1].x + turn[1].x, shear[1].y, shear[1].z, 1.0);\n}\n]]></node>"
    "</array>\n</root>\n";

void Expect(const char* name, int x, int y, int r, int g, int b, int tolerance = 3) {
  expected.push_back(ExpectedPixel{name, x, y, r, g, b, tolerance});
}

void Scene() {
  DrawSceneStart();

  // The target: green, a red square at (16, 16) and a blue one in its top-left corner, so that a
  // picture upside down or mirrored shows.
  ov.OV_PushRenderTarget(&target);
  ov.OV_Clear(0, 1, 0);
  Colour(1, 0, 0, 1);
  Rectangle(16, 16, 32, 32);
  Colour(0, 0, 1, 1);
  Rectangle(0, 0, 8, 8);
  ov.OV_PopRenderTarget();
  Colour(1, 1, 1, 1);
  float x = 100, y = 130;
  ov.OV_DrawBitmap(&target, &x, &y);

  // A target with a depth bitmap: a red square nearer than the blue one drawn after it over
  // the whole target stays in front where the depth test is on.
  ov.OV_PushRenderTargetWithDepth(&depth_target, &depth);
  ov.OV_Clear(0, 0, 0);
  ov.OV_SetRenderStateb(12, 1);  // depth write, which clearing the depth needs
  ov.OV_ClearDepth(1.0f);
  ov.OV_SetRenderStateb(10, 1);  // depth test
  ov.OV_SetRenderStatei(11, 1);  // less
  const float plane = ov.OV_Get2DDepth();
  const unsigned red_rgba = 0xFF0000FFu, blue_rgba = 0xFFFF0000u;
  auto square = [](float left, float top, float size, float z, unsigned colour) {
    const OV_Vertex corners[4] = {{left, top, z, colour, 0, 0}, {left + size, top, z, colour, 0, 0},
                                  {left, top + size, z, colour, 0, 0}, {left + size, top + size, z, colour, 0, 0}};
    const unsigned short order[6] = {0, 1, 2, 1, 3, 2};
    ov.OV_DrawTriangles(nullptr, corners, 4, order, 6);
  };
  square(8, 8, 24, plane * 0.9f, red_rgba);
  square(0, 0, 64, plane * 1.1f, blue_rgba);
  ov.OV_SetRenderStateb(10, 0);
  ov.OV_SetRenderStateb(12, 0);
  ov.OV_PopRenderTarget();
  Colour(1, 1, 1, 1);
  float dx = 270, dy = 196;
  ov.OV_DrawBitmap(&depth_target, &dx, &dy);

  // Vertex colours as the program writes them for this renderer's order: R, G, B, A bytes.
  const unsigned red = 0xFF0000FFu, blue = 0xFFFF0000u;
  const OV_Vertex quad[4] = {{200, 130, 0.5f, red, 0, 0}, {260, 130, 0.5f, red, 0, 0},
                             {200, 190, 0.5f, blue, 0, 0}, {260, 190, 0.5f, blue, 0, 0}};
  const unsigned short indices[6] = {0, 1, 2, 1, 3, 2};
  ov.OV_DrawTriangles(nullptr, quad, 4, indices, 6);

  ov.OV_SetTextureFilter(1);
  float cx = 340, cy = 160, angle = 1.5707963f, scale = 4;
  ov.OV_DrawBitmapTransformed(&known, &cx, &cy, &angle, &scale);
  for (int i = 0; i < 3; ++i) {
    float fx = 100.0f + 60.0f * i, fy = 260, none = 0;
    ov.OV_DrawBitmapTransformed(files[i], &fx, &fy, &none, &scale);
  }

  // The known pixels upright through the game's textured shader, tinted (1, 0.5, 1): red and blue
  // stay, green is halved, white turns pink.
  const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
  ov.shaders->SetShader(textured);
  ov.shaders->SetPixelConstant(textured, ov.shaders->GetPixelConstantIndex(textured, "tint"), 1, tint);
  float tx = 380, ty = 160, none = 0;
  ov.OV_DrawBitmapTransformed(&known, &tx, &ty, &none, &scale);
  ov.OV_SetTextureFilter(2);

  // Rows (0.1, 0.2, 0.3), (0, 1, 0.5), (0.7, 0.8, 0.9) and (0.1, 0.2), (0.75, 0.4), handed over
  // column by column.
  const float shear[9] = {0.1f, 0.0f, 0.7f, 0.2f, 1.0f, 0.8f, 0.3f, 0.5f, 0.9f};
  const float turn[4] = {0.1f, 0.75f, 0.2f, 0.4f};
  ov.shaders->SetShader(matrices);
  ov.shaders->SetPixelConstant(matrices, ov.shaders->GetPixelConstantIndex(matrices, "shear"), 1, shear);
  ov.shaders->SetPixelConstant(matrices, ov.shaders->GetPixelConstantIndex(matrices, "turn"), 1, turn);
  Colour(1, 1, 1, 1);
  Rectangle(20, 200, 40, 40);
  ov.shaders->SetShader(nullptr);
}

void Expectations() {
  expected.clear();
  ExpectSceneStart(&expected);
  Expect("red top left", 10, 10, 255, 0, 0);
  Expect("red bottom right", 49, 49, 255, 0, 0);
  Expect("beside red", 50, 30, 51, 102, 153);
  Expect("scissored below", 35, 172, 51, 102, 153);
  Expect("target cleared", 108, 160, 0, 255, 0);
  Expect("target drawn", 132, 162, 255, 0, 0);
  Expect("target top left corner", 102, 132, 0, 0, 255);
  Expect("target bottom left", 102, 190, 0, 255, 0);
  Expect("triangles top", 230, 132, 255, 0, 0, 40);
  Expect("triangles middle", 230, 160, 127, 0, 127, 24);
  Expect("triangles bottom", 230, 188, 0, 0, 255, 40);
  // Known pixels (red, green / blue, white) turned a quarter to the right.
  Expect("bitmap top left", 332, 152, 0, 0, 255);
  Expect("bitmap top right", 348, 152, 255, 0, 0);
  Expect("bitmap bottom right", 348, 168, 0, 255, 0);
  Expect("bitmap bottom left", 332, 168, 255, 255, 255);
  // The same pixels upright through the textured shader, times the tint (1, 0.5, 1).
  Expect("textured top left", 372, 152, 255, 0, 0, 4);
  Expect("textured top right", 388, 152, 0, 128, 0, 4);
  Expect("textured bottom left", 372, 168, 0, 0, 255, 4);
  Expect("textured bottom right", 388, 168, 255, 128, 255, 4);
  // Row 1 of shear (0, 1, 0.5) plus row 1 of turn's first element (0.75) in red.
  Expect("matrix rows", 40, 220, 191, 255, 128, 4);
  Expect("below the matrices", 40, 245, 51, 102, 153);
  // The depth target at (270, 196): red in front at (20, 20) inside it, blue elsewhere.
  Expect("depth nearer", 290, 216, 255, 0, 0, 4);
  Expect("depth farther", 320, 246, 0, 0, 255, 4);
  const char* const kinds[3] = {"png", "jpeg", "tga"};
  for (int i = 0; i < 3; ++i) {
    int x = 100 + 60 * i, tolerance = i == 1 ? 48 : 3;  // JPEG is lossy
    std::string kind = kinds[i];
    Expect((kind + " top left").c_str(), x - 8, 252, 255, 0, 0, tolerance);
    Expect((kind + " top right").c_str(), x + 8, 252, 0, 255, 0, tolerance);
    Expect((kind + " bottom left").c_str(), x - 8, 268, 0, 0, 255, tolerance);
    Expect((kind + " bottom right").c_str(), x + 8, 268, 255, 255, 255, tolerance);
  }
}

void Frame() {
  OVI_PumpMessages();
  RendererImplementation* r = core.renderer;
  r->SetEye(0);
  r->SetViewport(0, 0, screen_info.native_width, screen_info.native_height, 0.0f, 1.0f);
  OVI_BeginEyeDrawing();
  r->BeginFrame();
  Scene();
  OVI_EndFrameDrawing();
  r->Present();
}

// Shows the scene until the checker has looked at it.
bool Stage(int number, int width, int height) {
  SDL_Window* window = static_cast<SDL_Window*>(OVI_WindowHandle());
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  if (w != width || h != height) {
    fprintf(stderr, "gl_frames: stage %d: the drawable is %dx%d, expected %dx%d\n", number, w, h, width, height);
    return false;
  }
  for (int i = 0; i < 5; ++i) Frame();
  SDL_GetWindowPosition(window, &x, &y);
  Expectations();
  return HandOverStageAt(number, x, y, width, height, expected, Frame);
}

void MakeBitmaps() {
  target.name = const_cast<char*>("frame target");
  target.width = target.height = target.image_width = target.image_height = 64;
  target.type = 2;
  target.state = BITMAP_STATE_DONE;
  // Quadrants of the known bitmap, bytes blue, green, red, alpha.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      unsigned char* p = known_pixels + (y * 8 + x) * 4;
      bool right = x >= 4, bottom = y >= 4;
      unsigned char r = 0, g = 0, b = 0;
      if (!right && !bottom) r = 255;
      if (right && !bottom) g = 255;
      if (!right && bottom) b = 255;
      if (right && bottom) r = g = b = 255;
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = 255;
    }
  depth_target = target;
  depth_target.name = const_cast<char*>("depth frame target");
  depth = target;
  depth.name = const_cast<char*>("depth buffer");
  depth.type = 4;
  known.name = const_cast<char*>("known");
  known.width = known.height = known.image_width = known.image_height = 8;
  known.pixels = known_pixels;
  known.flags = BITMAP_FLAG_ALPHA;
  known.state = BITMAP_STATE_DONE;
}

// The render target's pixels read back: green, the red square inside, the blue corner first.
bool TargetReadBack(RendererImplementation* renderer) {
  static unsigned char copied[64 * 64 * 4];
  target.pixels = copied;
  bool read = renderer->CopyRenderTargetToBitmapPixels(&target);
  target.pixels = nullptr;
  const unsigned char* centre = copied + (32 * 64 + 32) * 4;
  const unsigned char* corner = copied + (2 * 64 + 2) * 4;
  const unsigned char* edge = copied + (2 * 64 + 60) * 4;
  if (read && centre[2] > 240 && centre[1] < 15 && corner[0] > 240 && corner[1] < 15 && edge[1] > 240 && edge[2] < 15)
    return true;
  fprintf(stderr, "gl_frames: render target read back (%d) as %02x%02x%02x / %02x%02x%02x / %02x%02x%02x\n", read,
          centre[2], centre[1], centre[0], corner[2], corner[1], corner[0], edge[2], edge[1], edge[0]);
  return false;
}

}  // namespace

int main() {
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "gl_frames: no X display; skipped\n");
    return 77;
  }
  WriteFile("textured.xml", std::string(kHeader) + kTexturedShader);
  WriteFile("matrices.xml", std::string(kHeader) + kMatrixShader);
  StartEngine();
  OVI_PreferWindowBackEnd("sdl");
  memset(&record, 0, sizeof record);
  strcpy(record.title, "ORVEL GL frames");
  record.video.width = record.video.reference_width = 480;
  record.video.height = record.video.reference_height = 320;
  record.video.windowed = 1;
  UseProgram(&record);
  RendImpOpenGL* renderer = OVI_OpenGLRenderer();
  UseRenderer(renderer);
  if (!OVI_CreateWindow(record.title, 480, 320, true) || !OVI_InitializeRenderer()) {
    fprintf(stderr, "gl_frames: no window or no renderer\n");
    return 1;
  }
  StartRunning();
  OVI_ResetRenderTargets();
  MakeBitmaps();
  if (!renderer->CreateBitmapTexture(&target) || !renderer->CreateBitmapTexture(&depth_target) ||
      !renderer->CreateBitmapTexture(&depth) || !renderer->LoadBitmapPixels(&known)) {
    fprintf(stderr, "gl_frames: bitmap textures failed\n");
    return 1;
  }
  OVFS_SetBaseFolder("res", ".");
  if (!OVFS_Start()) return 1;
  OV_AddSearchPath("res://", 0);
  for (int i = 0; i < 3; ++i) {
    if (!OVI_ImageLoader()->SaveImage(&known, kFileNames[i], 100)) {
      fprintf(stderr, "gl_frames: saving %s failed\n", kFileNames[i]);
      return 1;
    }
    files[i] = ov.OV_GetBitmap(kFileNames[i]);
    if (!files[i] || !files[i]->hardware.has_texture) {
      fprintf(stderr, "gl_frames: %s did not load\n", kFileNames[i]);
      return 1;
    }
  }
  textured = ov.shaders->GetShader("textured.xml");
  matrices = ov.shaders->GetShader("matrices.xml");
  if (!textured || !textured->hardware || !matrices || !matrices->hardware) {
    fprintf(stderr, "gl_frames: a translated shader did not load\n");
    return 1;
  }
  bool ok = Stage(1, 480, 320);
  ok = ok && TargetReadBack(renderer);
  // A mode change keeps the context: the render target keeps its texture and its picture.
  ok = ok && renderer->ChangeDisplayMode(400, 300, true);
  if (ok && !target.hardware.has_texture) {
    fprintf(stderr, "gl_frames: the render target lost its texture in the mode change\n");
    ok = false;
  }
  AdoptDisplaySize(400, 300);
  ok = ok && Stage(2, 400, 300);
  StopRenderer();
  OVI_DestroyWindow();
  OVFS_Stop();
  return ok ? 0 : 1;
}
