/*
 * Implements the engine's renderer interface with OpenGL 2.1 on an SDL window, through the single
 * instance OVI_OpenGLRenderer returns. Initialize must succeed first: it creates the context, one
 * shared framebuffer object and a 1x1 white texture, and most other methods do nothing or return
 * false while context_ is null. Bitmaps become GL textures whose names travel as void* handles,
 * and SetRenderTarget attaches a target to the shared framebuffer object. Whether a framebuffer
 * object is bound decides the row direction SetViewport, SetScissor, ApplyCull and the flip
 * uniform use. A draw runs Draw, then ApplyShader (program, constants, vertex attributes), then
 * ApplySamplers (stage textures and their parameters), then glDrawElements with 16-bit indices.
 */
#include "render/gl/renderer_gl.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <regex>
#include <string>
#include <vector>

#include "render/bitmap.h"
#include "render/renderer_host.h"
#include "render/shader.h"
#include "render/texture_packing.h"

namespace {

enum { kWarning = 1, kError = 2 };  // log levels of the service table's reporting operation
// Bitmap types CreateBitmapTexture tells apart: depth gets a 16-bit depth texture, float a
// one-channel float texture when the extensions exist, and any other type RGBA8.
enum { BITMAP_TYPE_OPAQUE = 1, BITMAP_TYPE_FLOAT = 3, BITMAP_TYPE_DEPTH = 4 };

// The vertex components in the order a vertex holds them, with their element count, GL type and
// size in bytes (the colour and the bone indices are four bytes each).
struct Component {
  // The component's single-bit flag; a vertex format is an OR of these flags.
  int bit;
  int elements;
  GLenum type;
  bool normalised;
  int bytes;
};
// Each bit doubles the last, and the order is the order inside a vertex; e.g. format 1|2|4 makes a
// 24-byte vertex with bit 1 at 0, bit 2 at 12 and bit 4 at 16.
const Component kComponents[] = {
    {1, 3, GL_FLOAT, false, 12}, {2, 4, GL_UNSIGNED_BYTE, true, 4},   {4, 2, GL_FLOAT, false, 8},
    {8, 3, GL_FLOAT, false, 12}, {16, 2, GL_FLOAT, false, 8},         {32, 3, GL_FLOAT, false, 12},
    {64, 3, GL_FLOAT, false, 12}, {128, 4, GL_UNSIGNED_BYTE, false, 4}, {256, 4, GL_FLOAT, false, 16},
};

// The byte offset of a component inside a vertex of the format; -1 when the format lacks it.
int ComponentOffset(int format, int bit) {
  int offset = 0;
  // Walks the table in vertex order, adding the sizes of the earlier components the format has;
  // e.g. format 7, bit 4: 12 + 4 gives offset 16.
  for (const Component& c : kComponents) {
    if (c.bit == bit) return (format & bit) ? offset : -1;
    if (format & c.bit) offset += c.bytes;
  }
  // A bit that matches no table entry also gives -1.
  return -1;
}

// Null for a bit missing from the table; ApplyShader then leaves that input disabled with no
// constant value.
const Component* ComponentOf(int bit) {
  for (const Component& c : kComponents)
    if (c.bit == bit) return &c;
  return nullptr;
}

// The GL name is held in the pointer's bits, not pointed to; name 0 maps to null and back.
GLuint TextureName(const void* texture) { return static_cast<GLuint>(reinterpret_cast<uintptr_t>(texture)); }
void* TextureHandle(GLuint name) { return reinterpret_cast<void*>(static_cast<uintptr_t>(name)); }

// What the renderer keeps for a shader: the program, its attributes in the order of the shader's
// inputs, and the uniform of each constant (-1 for one the code does not use).
struct ShaderHardware {
  // The linked program, owned here and deleted by ReleaseShader.
  GLuint program;
  GLint flip_y;  // the uniform that turns the picture upside down inside framebuffer objects
  // Locations parallel to the shader's vertex and pixel constant arrays, index for index, as
  // WriteUniforms requires.
  std::vector<GLint> vertex_uniforms, pixel_uniforms;
};

// The vertex code with its main renamed and wrapped: drawing into a framebuffer object turns
// the picture upside down, so that the target's first row is the top row the engine addresses,
// as a bitmap's first row is.
std::string WrapVertexCode(const char* code) {
  std::string text = code ? code : "";
  static const std::regex main_function("void\\s+main\\s*\\(");
  // Only the first 'void main(' is renamed; the appended main calls it, then multiplies
  // gl_Position.y by the flip uniform, which ApplyShader sets to -1 inside a framebuffer object
  // and 1 on the window.
  text = std::regex_replace(text, main_function, "void _orvel_main(", std::regex_constants::format_first_only);
  text += "\nuniform float _orvel_flip_y;\nvoid main()\n{\n\t_orvel_main();\n\tgl_Position.y *= _orvel_flip_y;\n}\n";
  return text;
}

// The attribute names of GLSL vertex code ("attribute vec4 _in_position;"), in their order.
std::vector<std::string> AttributeNames(const char* code) {
  std::vector<std::string> names;
  // Only declarations of the form 'attribute type name;' match, one name each, in text order; that
  // order becomes the attribute locations in CreateShader.
  static const std::regex attribute("attribute\\s+\\w+\\s+(\\w+)\\s*;");
  std::string text = code ? code : "";
  for (std::sregex_iterator it(text.begin(), text.end(), attribute), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

// On success the shader object goes to *out and the caller deletes it after linking; on failure
// the info log (at most 2047 characters) is reported, the shader deleted and *out left untouched.
bool Compile(const EngineServices* services, const char* name, GLenum type, const std::string& code, GLuint* out) {
  GLuint shader = glCreateShader(type);
  const char* text = code.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    services->OV_Report(kError, type == GL_VERTEX_SHADER ? "Failed to compile vertex shader '%s':\n%s"
                                                         : "Failed to compile pixel shader '%s':\n'%s'",
                        name, log);
    glDeleteShader(shader);
    return false;
  }
  *out = shader;
  return true;
}

void MapUniforms(const EngineServices* services, const char* shader, GLuint program, const ShaderConstant* constants,
                 int count, std::vector<GLint>& uniforms) {
  // One location per constant, all -1 to start; a negative count gives an empty vector.
  uniforms.assign(static_cast<size_t>(count > 0 ? count : 0), -1);
  for (int i = 0; i < count; ++i) {
    // A nameless constant, or one the linker dropped because the code never reads it, stays -1 and
    // is reported as a warning.
    uniforms[i] = constants[i].name ? glGetUniformLocation(program, constants[i].name) : -1;
    if (uniforms[i] < 0)
      services->OV_Report(kWarning, "Not able to map GL shader '%s' constant '%s'. Unused constant?", shader,
                          constants[i].name ? constants[i].name : "");
  }
}

// Matrix constants are the matrix column by column in the shading language's sense, which GLSL
// holds transposed: they are handed over with transpose on.
void WriteUniforms(const ShaderConstant* constants, const std::vector<GLint>& uniforms) {
  // Runs over the locations, whose length is the constant count MapUniforms saw, and skips every
  // -1.
  for (size_t i = 0; i < uniforms.size(); ++i) {
    GLint at = uniforms[i];
    if (at < 0) continue;
    const ShaderConstant& c = constants[i];
    // A count of 0 or less uploads one element; e.g. a float4 constant with count 0 sends four
    // floats.
    GLsizei n = c.count > 0 ? c.count : 1;
    const float* f = static_cast<const float*>(c.data);
    const GLint* k = static_cast<const GLint*>(c.data);
    switch (c.type) {
      case OV_SHADER_BOOL:
      // Bool constants go up as ints, as GLSL bool uniforms accept.
      case OV_SHADER_INT: glUniform1iv(at, n, k); break;
      case OV_SHADER_INT2: glUniform2iv(at, n, k); break;
      case OV_SHADER_INT3: glUniform3iv(at, n, k); break;
      case OV_SHADER_INT4: glUniform4iv(at, n, k); break;
      case OV_SHADER_FLOAT: glUniform1fv(at, n, f); break;
      case OV_SHADER_FLOAT2: glUniform2fv(at, n, f); break;
      case OV_SHADER_FLOAT3: glUniform3fv(at, n, f); break;
      case OV_SHADER_FLOAT4: glUniform4fv(at, n, f); break;
      case OV_SHADER_FLOAT2X2: glUniformMatrix2fv(at, n, GL_TRUE, f); break;
      case OV_SHADER_FLOAT3X3: glUniformMatrix3fv(at, n, GL_TRUE, f); break;
      case OV_SHADER_FLOAT4X4: glUniformMatrix4fv(at, n, GL_TRUE, f); break;
      default: break;
    }
  }
}

// 1 is nearest; every other value, 2 and 3 included, is linear.
GLint Filter(int value) { return value == 1 ? GL_NEAREST : GL_LINEAR; }

GLint MinifyingFilter(int min_filter, int mip_filter, bool mipmaps) {
  // Without mipmaps, or with a mip filter below 1, levels are ignored; otherwise min and mip each
  // pick nearest (1) or linear, e.g. min 2, mip 1 gives GL_LINEAR_MIPMAP_NEAREST.
  if (!mipmaps || mip_filter < 1) return Filter(min_filter);
  if (min_filter == 1) return mip_filter == 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
  return mip_filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

// 2 repeats, 3 mirrors, any other value clamps to the edge.
GLint Addressing(int value) { return value == 2 ? GL_REPEAT : value == 3 ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE; }

// Backs the text GetSupportedResolutions returns; that pointer is good only until the next call
// rebuilds it.
std::string supported_resolutions;

}  // namespace

RendImpOpenGL* OVI_OpenGLRenderer() {
  // Built on the first call and never destroyed; every call returns the same object.
  static RendImpOpenGL* renderer = new RendImpOpenGL();
  return renderer;
}

void RendImpOpenGL::Log(const char* text) const {
  // The text goes through "%s" so a % in it is not read as a format directive; nothing is logged
  // before Initialize sets services_.
  if (services_) services_->OV_Log("%s", text);
}

void RendImpOpenGL::Warn(const char* text) const {
  if (services_) services_->OV_Report(kWarning, "%s", text);
}

// 4096 is the answer while maximum_texture_size_ is still 0, before Initialize queries
// GL_MAX_TEXTURE_SIZE.
int RendImpOpenGL::GetMaximumTextureSize() { return maximum_texture_size_ ? maximum_texture_size_ : 4096; }

const char* RendImpOpenGL::GetSupportedResolutions() {
  supported_resolutions.clear();
  // A negative count from SDL, its failure value, runs no loop and leaves the list empty.
  int count = SDL_GetNumDisplayModes(0);
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    // Modes that differ only in refresh rate or pixel format repeat a size; the set keeps the
    // first, and a mode SDL fails to report is skipped.
    if (SDL_GetDisplayMode(0, i, &mode) != 0 || !seen.insert({mode.w, mode.h}).second) continue;
    char entry[32];
    snprintf(entry, sizeof entry, "%dx%d", mode.w, mode.h);
    if (!supported_resolutions.empty()) supported_resolutions += ',';
    supported_resolutions += entry;
  }
  return supported_resolutions.c_str();
}

// A window takes any size; fullscreen only the display's modes.
bool RendImpOpenGL::IsResolutionSupported(int width, int height, bool windowed) {
  if (width <= 0 || height <= 0) return false;
  if (windowed) return true;
  char entry[32];
  snprintf(entry, sizeof entry, "%dx%d", width, height);
  // Commas on both sides stop partial matches, so 800x600 does not match inside 1800x600.
  std::string list = std::string(",") + GetSupportedResolutions() + ",";
  return list.find(std::string(",") + entry + ",") != std::string::npos;
}

// Fails without a host window; otherwise stores the services, host and parameters every later call
// uses.
bool RendImpOpenGL::Initialize(const EngineServices* services, const RendererHost* host, VideoParameters* parameters) {
  if (!host || !host->window) return false;
  services_ = services;
  host_ = host;
  parameters_ = parameters;
  window_ = host->window;
  SDL_Window* window = static_cast<SDL_Window*>(window_);
  // Asks SDL for a 2.1 context; the version actually created is checked below.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  context_ = SDL_GL_CreateContext(window);
  if (!context_) {
    services_->OV_Report(kError, "Unable to create an OpenGL context: %s", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context_));
  int version = epoxy_gl_version();
  // epoxy reports 2.1 as 21, hence the / 10 and % 10 in the message; framebuffer objects are core
  // from 3.0 and otherwise need the ARB extension.
  bool framebuffers = version >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
  if (version < 21 || !framebuffers) {
    services_->OV_Report(kError, "OpenGL %d.%d without framebuffer objects: OpenGL 2.1 with them is needed.",
                         version / 10, version % 10);
    // Shutdown deletes the context just made so no half-set-up state is left.
    Shutdown();
    return false;
  }
  services_->OV_Log("OpenGL %s (%s, %s).", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                    reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
  // Vsync stays on unless the host names the DISABLE_VSYNC feature.
  SDL_GL_SetSwapInterval(host_->has_feature("DISABLE_VSYNC") ? 0 : 1);
  SDL_SetWindowSize(window, parameters_->width, parameters_->height);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum_texture_size_);
  // One framebuffer object serves every render target; SetRenderTarget, CreateBitmapTexture and
  // CopyRenderTargetToBitmapPixels each re-attach textures to it.
  glGenFramebuffers(1, &framebuffer_);
  // Bound to stage 0 when that stage has no texture, so samplers there read opaque white.
  glGenTextures(1, &white_texture_);
  glBindTexture(GL_TEXTURE_2D, white_texture_);
  const unsigned char white[4] = {255, 255, 255, 255};
  // All four bytes are 255, so the BGRA order cannot change the colour.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The cached target, shader, cull, stage and sampler state start empty, matching the GL state
  // ApplyDefaultStates sets next.
  colour_target_ = depth_target_ = nullptr;
  shader_ = nullptr;
  cull_mode_ = 0;
  for (unsigned& texture : stage_textures_) texture = 0;
  for (SamplerState& sampler : samplers_) sampler = SamplerState();
  ApplyDefaultStates();
  glViewport(0, 0, parameters_->width, parameters_->height);
  return true;
}

void RendImpOpenGL::ApplyDefaultStates() {
  // Calls the service table's blend-mode and texture-filter setters with 1 and 2 before setting GL
  // directly.
  services_->OV_SetBlendMode(1);
  services_->OV_SetTextureFilter(2);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // The same factors as blend mode 1 in SetBlendMode.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_SCISSOR_TEST);
  // BGRA rows are four bytes a pixel, so every row length is a multiple of 4 and needs no padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

void RendImpOpenGL::Shutdown() {
  // Without a context there is nothing to release, so a second call returns at once.
  if (!context_) return;
  Log("RendImpOpenGL::Shutdown..");
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (white_texture_) glDeleteTextures(1, &white_texture_);
  // Zeroed so no later call touches deleted names.
  framebuffer_ = white_texture_ = 0;
  render_targets_.clear();
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  colour_target_ = depth_target_ = nullptr;
  shader_ = default_shader_ = nullptr;
}

bool RendImpOpenGL::ChangeDisplayMode(int width, int height, bool windowed) {
  if (!context_) return false;
  // The host resizes the window; the parameters are updated before SetViewport because
  // TargetHeight reads parameters_->height on the window.
  host_->adjust_window(width, height, windowed);
  parameters_->width = width;
  parameters_->height = height;
  parameters_->windowed = windowed;
  // The context and everything in it survive: render targets keep their pictures.
  SetRenderTarget(nullptr, nullptr);
  ApplyDefaultStates();
  host_->reset_drawing_state();
  // The whole window with depth 0..1; SetRenderTarget above made the window current, so the
  // rectangle is flipped with the new height.
  SetViewport(0, 0, width, height, 0.0f, 1.0f);
  return true;
}

int RendImpOpenGL::TargetHeight() const {
  // Rows of the current target: the colour target's texture height, else the window height.
  return colour_target_ ? colour_target_->hardware.texture_height : parameters_->height;
}

// The engine's rectangles count rows from the top. The window's rows count from the bottom; a
// framebuffer object's are drawn upside down (see WrapVertexCode), so its rows count from the top.
void RendImpOpenGL::SetViewport(int x, int y, int width, int height, float min_z, float max_z) {
  if (!context_) return;
  // Example: window height 600, y 0, height 100 gives GL y 500, the top band of the window.
  glViewport(x, colour_target_ ? y : TargetHeight() - y - height, width, height);
  glDepthRange(min_z, max_z);
}

bool RendImpOpenGL::SetScissor(int x, int y, int width, int height) {
  if (!context_) return false;
  glEnable(GL_SCISSOR_TEST);
  // The same row flip as SetViewport; the scissor test stays on until DisableScissor.
  glScissor(x, colour_target_ ? y : TargetHeight() - y - height, width, height);
  return true;
}

void RendImpOpenGL::DisableScissor() {
  if (context_) glDisable(GL_SCISSOR_TEST);
}

bool RendImpOpenGL::SetRenderTarget(Bitmap* colour, Bitmap* depth) {
  if (!context_) return false;
  // Null colour returns to the window; the call reports success only when depth is null too.
  if (!colour) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    colour_target_ = depth_target_ = nullptr;
    ApplyCull();
    return depth == nullptr;
  }
  // A colour bitmap without a texture fails and leaves the current binding as it was.
  if (!colour->hardware.has_texture) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, TextureName(colour->hardware.texture), 0);
  // A depth bitmap without a texture, or no depth bitmap, detaches depth.
  GLuint depth_texture = depth && depth->hardware.has_texture ? TextureName(depth->hardware.texture) : 0;
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_texture, 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // An incomplete framebuffer falls back to the window, so no draw goes to a broken target.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    services_->OV_Report(kWarning, "Render target '%s' is not complete (status %x).", colour->name ? colour->name : "",
                         static_cast<unsigned>(status));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    colour_target_ = depth_target_ = nullptr;
    ApplyCull();
    return false;
  }
  colour_target_ = colour;
  depth_target_ = depth;
  // Culling is reapplied on every target change because its winding depends on whether a
  // framebuffer object is bound.
  ApplyCull();
  return true;
}

// Allocates an empty texture of the bitmap's width and height, clears colour types, and records
// the handle on the bitmap as a render target.
bool RendImpOpenGL::CreateBitmapTexture(Bitmap* bitmap) {
  if (!context_ || !bitmap) return false;
  int type = bitmap->type;
  GLint internal = GL_RGBA8;
  GLenum format = GL_BGRA, element = GL_UNSIGNED_BYTE;
  // Float bitmaps get a one-channel 32-bit float texture only when both ARB_texture_rg and
  // ARB_texture_float exist; without them they fall back to RGBA8.
  if (type == BITMAP_TYPE_DEPTH) {
    internal = GL_DEPTH_COMPONENT16;
    format = GL_DEPTH_COMPONENT;
    element = GL_UNSIGNED_SHORT;
  } else if (type == BITMAP_TYPE_FLOAT && epoxy_has_gl_extension("GL_ARB_texture_rg") &&
             epoxy_has_gl_extension("GL_ARB_texture_float")) {
    internal = GL_R32F;
    format = GL_RED;
    element = GL_FLOAT;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, bitmap->width, bitmap->height, 0, format, element, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);  // one level: complete without mipmaps
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Any pending GL error, such as a size the driver refuses, fails the creation and deletes the
  // texture.
  if (glGetError() != GL_NO_ERROR) {
    services_->OV_Report(kError, "Unable to Create GL Texture for bitmap type %d.", type);
    glDeleteTextures(1, &texture);
    return false;
  }
  // A new target starts cleared, as the Direct3D one does.
  if (type != BITMAP_TYPE_DEPTH) {
    // The current framebuffer binding is saved, the new texture is attached alone and cleared to
    // transparent black with scissor briefly off so the whole texture clears, then the binding is
    // put back.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    // The shared framebuffer's attachments were replaced, so the current target is attached again.
    if (colour_target_) SetRenderTarget(colour_target_, depth_target_);
  }
  OVI_SetRenderTargetTexture(bitmap, TextureHandle(texture));
  // Every bitmap given a texture here is tracked until FreeBitmapTexture erases it.
  render_targets_.insert(bitmap);
  return true;
}

bool RendImpOpenGL::LoadBitmapPixels(Bitmap* bitmap) {
  if (!bitmap) {
    services_->OV_Report(kError, "BitmapPacker::BeginPacking got null bitmap pointer. This should never happen.");
    return false;
  }
  if (!bitmap->pixels) {
    services_->OV_Report(kError, "BitmapPacker::BeginPacking bitmap '%s' has no pixels. This should never happen.",
                         bitmap->name ? bitmap->name : "NULL");
    return false;
  }
  if (!context_) return false;
  TexturePlan plan = OVI_PlanTexture(bitmap);
  // Rows of the packed buffer are texture_width * 4 bytes; e.g. a 256-wide plan gives 1024-byte
  // rows.
  size_t pitch = static_cast<size_t>(plan.texture_width) * 4;
  std::vector<unsigned char> packed(pitch * static_cast<size_t>(plan.texture_height));
  OVI_PackTexturePixels(*bitmap, plan, packed.data(), pitch);
  // A name containing MIPMAP asks for a generated mip chain; MAX_LEVEL then stays high (1000) so
  // every level counts, otherwise 0 so the one level is complete.
  bool mipmaps = bitmap->name && strstr(bitmap->name, "MIPMAP");
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, plan.texture_width, plan.texture_height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               packed.data());
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  // ApplySamplers reads this level back to choose between a mipmap and a plain minifying filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipmaps ? 1000 : 0);
  if (glGetError() != GL_NO_ERROR) {
    services_->OV_Report(kError, "Unable to Create GL Texture.");
    glDeleteTextures(1, &texture);
    return false;
  }
  OVI_SetPlannedTexture(bitmap, TextureHandle(texture), plan);
  return true;
}

// Untracks the bitmap even when it has no texture; with one, the host is told before the name is
// lost.
void RendImpOpenGL::FreeBitmapTexture(Bitmap* bitmap) {
  if (!bitmap) return;
  render_targets_.erase(bitmap);
  if (!bitmap->hardware.has_texture) return;
  host_->texture_released(bitmap->hardware.texture);
  GLuint texture = TextureName(bitmap->hardware.texture);
  // Stages still naming the texture are emptied and a target using it is unbound, so no later draw
  // uses a deleted name.
  for (unsigned& bound : stage_textures_)
    if (bound == texture) bound = 0;
  if (colour_target_ == bitmap || depth_target_ == bitmap) SetRenderTarget(nullptr, nullptr);
  // Without a context only the bitmap's record is cleared.
  if (context_) glDeleteTextures(1, &texture);
  bitmap->hardware.has_texture = 0;
  bitmap->hardware.texture = nullptr;
}

bool RendImpOpenGL::CopyRenderTargetToBitmapPixels(Bitmap* bitmap) {
  // Works only for a render-target bitmap with both a texture and a pixel buffer.
  if (!context_ || !bitmap || !(bitmap->flags & BITMAP_FLAG_RENDER_TARGET) || !bitmap->hardware.has_texture ||
      !bitmap->pixels)
    return false;
  const BitmapHardware& h = bitmap->hardware;
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, TextureName(h.texture), 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok) {
    // The pixels are image_width x image_height; the target's rows are stored top row first.
    const int width = bitmap->image_width, height = bitmap->image_height;
    // Only the overlap of image and texture is read; e.g. a 300x200 image in a 512x256 texture
    // reads 300 columns and 200 rows.
    int rows = h.texture_height < height ? h.texture_height : height;
    int columns = h.texture_width < width ? h.texture_width : width;
    // A row length of image_width keeps rows image_width pixels apart in bitmap->pixels even when
    // fewer columns are read; it is reset to 0 afterwards.
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    glReadPixels(0, 0, columns, rows, GL_BGRA, GL_UNSIGNED_BYTE, bitmap->pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  } else {
    Warn("Failed to read the render target.");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  // The read replaced the shared framebuffer's attachments, so the current target is attached
  // again.
  if (colour_target_) SetRenderTarget(colour_target_, depth_target_);
  return ok;
}

// Compiles, links and maps a shader; any failure is reported and leaves shader->hardware as it
// was.
bool RendImpOpenGL::CreateShader(Shader* shader) {
  if (!context_ || !shader) return false;
  const char* name = shader->name ? shader->name : "";
  GLuint vertex = 0, pixel = 0;
  if (!Compile(services_, name, GL_VERTEX_SHADER, WrapVertexCode(shader->vertex_code), &vertex)) return false;
  if (!Compile(services_, name, GL_FRAGMENT_SHADER, shader->pixel_code ? shader->pixel_code : "", &pixel)) {
    glDeleteShader(vertex);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, pixel);
  // Attribute i is the shader's input i: the code declares them in the description's order.
  std::vector<std::string> attributes = AttributeNames(shader->vertex_code);
  // Binding before linking makes location i the i-th declared attribute, which ApplyShader feeds
  // from shader input i.
  for (size_t i = 0; i < attributes.size(); ++i) glBindAttribLocation(program, static_cast<GLuint>(i), attributes[i].c_str());
  glLinkProgram(program);
  // Once linked, the program keeps what it needs, so the stage objects can go.
  glDeleteShader(vertex);
  glDeleteShader(pixel);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[2048] = "";
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    services_->OV_Report(kError, "Failed to link shader '%s':\n%s", name, log);
    glDeleteProgram(program);
    return false;
  }
  // A mismatch is only a warning; ApplyShader goes by shader->input_count.
  if (static_cast<int>(attributes.size()) != shader->input_count)
    services_->OV_Report(kWarning, "Shader '%s' declares %d vertex inputs; its description has %d.", name,
                         static_cast<int>(attributes.size()), shader->input_count);
  ShaderHardware* h = new ShaderHardware{};
  h->program = program;
  // ApplyShader sets this uniform only when a location was found.
  h->flip_y = glGetUniformLocation(program, "_orvel_flip_y");
  MapUniforms(services_, name, program, shader->vertex_constants, shader->vertex_constant_count, h->vertex_uniforms);
  MapUniforms(services_, name, program, shader->pixel_constants, shader->pixel_constant_count, h->pixel_uniforms);
  // Sampler uniforms are set while the program is in use: '_tex_' plus texture i's name reads
  // texture unit i.
  glUseProgram(program);
  for (int i = 0; i < shader->texture_count; ++i) {
    std::string sampler = std::string("_tex_") + (shader->textures[i] ? shader->textures[i] : "");
    GLint at = glGetUniformLocation(program, sampler.c_str());
    if (at >= 0) glUniform1i(at, i);
  }
  // The previously current program is made current again so creating a shader changes no draw
  // state.
  glUseProgram(shader_ && shader_->hardware ? static_cast<ShaderHardware*>(shader_->hardware)->program : 0);
  shader->hardware = h;
  return true;
}

void RendImpOpenGL::ReleaseShader(Shader* shader) {
  if (!shader || !shader->hardware) return;
  // Unbinding a current shader and forgetting it as the default means the next draw rebuilds the
  // default.
  if (shader_ == shader) SetShader(nullptr);
  if (default_shader_ == shader) default_shader_ = nullptr;
  ShaderHardware* h = static_cast<ShaderHardware*>(shader->hardware);
  if (context_) glDeleteProgram(h->program);
  delete h;
  shader->hardware = nullptr;
}

void RendImpOpenGL::SetShader(Shader* shader) {
  // A shader without hardware counts as none and leaves program 0 in use.
  shader_ = shader && shader->hardware ? shader : nullptr;
  if (context_) glUseProgram(shader_ ? static_cast<ShaderHardware*>(shader_->hardware)->program : 0);
}

// The current shader's constants and vertex inputs for a draw from this buffer; false when there
// is no shader to draw with (the GLSL targets always have the built-in one).
bool RendImpOpenGL::ApplyShader(RenderVertexBuffer* vertices) {
  // GL has no fixed-function path here: a draw without a shader uses the built-in one.
  if (!shader_) {
    // Built lazily on the first draw with no shader, and again after the default has been
    // released.
    if (!default_shader_ || !default_shader_->hardware) default_shader_ = CreateDefaultShader();
    SetShader(default_shader_);
  }
  // False when the default shader could not be built, so Draw skips the draw.
  if (!shader_) return false;
  ShaderHardware* h = static_cast<ShaderHardware*>(shader_->hardware);
  WriteUniforms(shader_->vertex_constants, h->vertex_uniforms);
  WriteUniforms(shader_->pixel_constants, h->pixel_uniforms);
  // -1 turns the picture upside down inside a framebuffer object, 1 leaves the window as it is.
  if (h->flip_y >= 0) glUniform1f(h->flip_y, colour_target_ ? -1.0f : 1.0f);
  const int stride = OVI_VertexStride(vertices->format);
  const unsigned char* data = static_cast<const unsigned char*>(vertices->data);
  // Location i is input i: a component present in the format gets a pointer at data + offset with
  // the format's stride; a known component absent from the format gets the constant (1,1,1,1); an
  // input beyond input_count or with an unknown bit is just disabled.
  for (int i = 0; i < SHADER_MAX_INPUTS; ++i) {
    GLuint at = static_cast<GLuint>(i);
    const Component* component = i < shader_->input_count ? ComponentOf(shader_->inputs[i].bit) : nullptr;
    int offset = component ? ComponentOffset(vertices->format, component->bit) : -1;
    if (offset < 0) {
      glDisableVertexAttribArray(at);
      if (component) glVertexAttrib4f(at, 1.0f, 1.0f, 1.0f, 1.0f);  // a format without it: white, 1
      continue;
    }
    glEnableVertexAttribArray(at);
    // E.g. format 1|2, input bit 2: four unsigned bytes normalised to 0..1, at offset 12.
    glVertexAttribPointer(at, component->elements, component->type, component->normalised ? GL_TRUE : GL_FALSE, stride,
                          data + offset);
  }
  return true;
}

// Texture parameters belong to the texture in GL: each draw gives the textures it samples the
// filters and addressing of their stages.
void RendImpOpenGL::ApplySamplers() {
  // Stages run from last to 0, so unit 0 is the active one when the loop ends.
  for (int stage = kStages - 1; stage >= 0; --stage) {
    GLuint texture = stage_textures_[stage];
    // Empty stages above 0 keep whatever their unit has bound; stage 0 always gets a texture, the
    // white one when empty, which keeps its own nearest filter.
    if (!texture && stage > 0) continue;
    glActiveTexture(GL_TEXTURE0 + stage);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : white_texture_);
    if (!texture) continue;
    const SamplerState& s = samplers_[stage];
    GLint levels = 0;
    // A MAX_LEVEL above 0 marks a texture with mipmaps, as LoadBitmapPixels sets it.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &levels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinifyingFilter(s.min_filter, s.mip_filter, levels > 0));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter(s.mag_filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Addressing(s.u));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Addressing(s.v));
  }
}

// Indices are 16-bit; nothing is drawn without both buffers' data, a positive count and a usable
// shader.
void RendImpOpenGL::Draw(unsigned mode, RenderVertexBuffer* vertices, RenderIndexBuffer* indices, int index_count) {
  if (!context_ || !vertices || !indices || !vertices->data || !indices->data || index_count <= 0) return;
  if (!ApplyShader(vertices)) return;
  ApplySamplers();
  glDrawElements(mode, index_count, GL_UNSIGNED_SHORT, indices->data);
}

// The unnamed int is not used; each triangle takes three indices.
void RendImpOpenGL::DrawIndexedTriangles(RenderVertexBuffer* vertices, int, RenderIndexBuffer* indices,
                                         int triangle_count) {
  Draw(GL_TRIANGLES, vertices, indices, triangle_count * 3);
}

// Each line takes two indices.
void RendImpOpenGL::DrawIndexedLines(RenderVertexBuffer* vertices, RenderIndexBuffer* indices, int line_count) {
  Draw(GL_LINES, vertices, indices, line_count * 2);
}

void RendImpOpenGL::Present() {
  // Shows the back buffer drawn so far.
  if (context_) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

// On success *pixels is a malloc'd w*h*4 BGRA buffer for the caller to free; the outputs are
// zeroed first, so a failure leaves null and 0.
bool RendImpOpenGL::ReadFrame(unsigned char** pixels, int* width, int* height) {
  *pixels = nullptr;
  *width = *height = 0;
  if (!context_) {
    Warn("ReadFrame: there is no OpenGL context; no frame to read.");
    return false;
  }
  const int w = parameters_->width, h = parameters_->height;
  const size_t row = static_cast<size_t>(w) * 4;
  unsigned char* out = static_cast<unsigned char*>(malloc(row * static_cast<size_t>(h)));
  if (!out) {
    services_->OV_Report(kWarning, "ReadFrame: no memory for a %dx%d frame.", w, h);
    return false;
  }
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Reads the window's back buffer whatever target is bound, then restores the binding.
  glReadBuffer(GL_BACK);
  std::vector<unsigned char> rows(row * static_cast<size_t>(h));
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  // The window's rows come bottom first; the frame is handed over top row first, opaque.
  for (int y = 0; y < h; ++y) {
    unsigned char* line = out + static_cast<size_t>(y) * row;
    // Output row y is GL row h-1-y; e.g. h 600 puts GL row 599 in output row 0.
    memcpy(line, rows.data() + static_cast<size_t>(h - 1 - y) * row, row);
    // Every fourth byte is alpha and is forced to 255.
    for (size_t x = 3; x < row; x += 4) line[x] = 255;
  }
  *pixels = out;
  *width = w;
  *height = h;
  return true;
}

// Clearing clears the depth buffer whatever the depth-write state says, as Direct3D does.
void RendImpOpenGL::Clear(float red, float green, float blue) {
  if (!context_) return;
  // Depth is cleared to 1.0 on the window or with a depth target; a colour target alone has no
  // depth buffer to clear.
  glClearColor(red, green, blue, 1.0f);
  GLboolean depth_write = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
  // The depth mask is forced on for the clear and restored afterwards.
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  bool has_depth = !colour_target_ || depth_target_;
  glClear(GL_COLOR_BUFFER_BIT | (has_depth ? GL_DEPTH_BUFFER_BIT : 0));
  glDepthMask(depth_write);
}

// Clears only depth to the given value, with the same mask save and restore as Clear.
void RendImpOpenGL::ClearDepth(float depth) {
  if (!context_) return;
  GLboolean depth_write = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
  glDepthMask(GL_TRUE);
  glClearDepth(depth);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDepthMask(depth_write);
}

void RendImpOpenGL::SetBlendMode(int mode) {
  if (!context_) return;
  struct Factors {
    GLenum equation, source, destination;
  } factors[] = {
      {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},  // 1: alpha blending
      {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE},                  // 2: additive
      {0, 0, 0},                                            // 3: blending off
      {GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE},     // 4: subtractive
      {GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO},                 // 5: multiply
      {GL_FUNC_ADD, GL_DST_COLOR, GL_SRC_COLOR},            // 6: multiply twice
      {GL_FUNC_ADD, GL_DST_COLOR, GL_ONE},                  // 7
  };
  // Mode 3 is handled before the range check; modes outside 1..7 change nothing.
  if (mode == 3) {
    glDisable(GL_BLEND);
    return;
  }
  if (mode < 1 || mode > 7) return;
  glEnable(GL_BLEND);
  // Modes 1..7 index the table at mode - 1.
  const Factors& f = factors[mode - 1];
  glBlendEquation(f.equation);
  glBlendFunc(f.source, f.destination);
}

// Values outside 1..3 leave that filter unchanged, so one can change alone; ApplySamplers applies
// the state at draw time.
void RendImpOpenGL::SetTextureFilter(int stage, int min_filter, int mag_filter, int mip_filter) {
  if (stage < 0 || stage >= kStages) return;
  SamplerState& s = samplers_[stage];
  if (min_filter >= 1 && min_filter <= 3) s.min_filter = min_filter;
  if (mag_filter >= 1 && mag_filter <= 3) s.mag_filter = mag_filter;
  if (mip_filter >= 1 && mip_filter <= 3) s.mip_filter = mip_filter;
}

// Stored as given; ApplySamplers turns u and v into wrap modes at draw time.
void RendImpOpenGL::SetTextureAddressing(int stage, int u, int v, int w) {
  if (stage < 0 || stage >= kStages) return;
  samplers_[stage].u = u;
  samplers_[stage].v = v;
  samplers_[stage].w = w;
}

void RendImpOpenGL::SetDepthTest(bool enabled) {
  if (!context_) return;
  if (enabled) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
}

// The engine's comparison numbers 0..7 run in the same order as GL's (never .. always).
void RendImpOpenGL::SetDepthFunction(int function) {
  // E.g. 1 gives GL_NEVER + 1, which is GL_LESS; values outside 0..7 fall back to GL_LESS.
  if (context_) glDepthFunc(function >= 0 && function <= 7 ? GL_NEVER + static_cast<GLenum>(function) : GL_LESS);
}

void RendImpOpenGL::SetDepthWrite(bool enabled) {
  if (context_) glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void RendImpOpenGL::SetColorWrite(bool enabled) {
  // All four channels are switched together.
  if (context_) glColorMask(enabled, enabled, enabled, enabled);
}

void RendImpOpenGL::SetCullMode(int mode) {
  // Stored so ApplyCull can rerun whenever the target changes.
  cull_mode_ = mode;
  ApplyCull();
}

// Mode 1 culls the triangles that turn clockwise on the screen (rows down), 2 the others. On the
// window GL counts rows up, which turns every winding round; inside a framebuffer object the
// picture is upside down again.
void RendImpOpenGL::ApplyCull() {
  if (!context_) return;
  if (cull_mode_ != 1 && cull_mode_ != 2) {
    glDisable(GL_CULL_FACE);
    return;
  }
  bool cull_clockwise_on_screen = cull_mode_ == 1;
  bool window_rows_up = colour_target_ == nullptr;
  // The front faces are the ones kept, in GL's own winding.
  bool front_is_clockwise_in_gl = cull_clockwise_on_screen == window_rows_up;
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(front_is_clockwise_in_gl ? GL_CW : GL_CCW);
}

void RendImpOpenGL::SetTexture(int stage, void* texture) {
  if (stage < 0 || stage >= kStages) return;
  // Only the name is stored; ApplySamplers binds it and sets its parameters at the next draw, and
  // null gives 0, which stage 0 replaces with white.
  stage_textures_[stage] = TextureName(texture);
}
