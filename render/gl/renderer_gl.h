// The OpenGL 2.1 renderer of the native desktop runtime: a context on the SDL2 window, bitmap
// textures, render targets through framebuffer objects, drawing with the built-in and the
// translated GLSL 1.20 shaders from the memory vertex and index buffers of the base class,
// and reading the frame back for screenshots. GL entry points come from libepoxy.
#pragma once

#include <set>

#include "render/renderer.h"

class RendImpOpenGL : public RendererImplementation {
 public:
  bool IsImplemented() override { return true; }
  int GetMaximumTextureSize() override;
  const char* GetName() override { return "OpenGL21"; }
  bool IsResolutionSupported(int width, int height, bool windowed) override;
  const char* GetSupportedResolutions() override;
  // Bitmaps are kept B, G, R, A (uploaded as GL_BGRA); vertex colours R, G, B, A.
  int GetBitmapChannelOrder() override { return 1; }
  int GetVertexColorOrder() override { return 0; }
  bool Initialize(const EngineServices* services, const RendererHost* host, VideoParameters* parameters) override;
  bool ChangeDisplayMode(int width, int height, bool windowed) override;
  void Shutdown() override;
  void SetViewport(int x, int y, int width, int height, float min_z, float max_z) override;
  void SetActive(bool) override {}
  bool SetRenderTarget(Bitmap* colour, Bitmap* depth) override;
  bool CopyRenderTargetToBitmapPixels(Bitmap* bitmap) override;
  bool CreateBitmapTexture(Bitmap* bitmap) override;
  bool LoadBitmapPixels(Bitmap* bitmap) override;
  void FreeBitmapTexture(Bitmap* bitmap) override;
  int GetShaderTarget() override { return 2; }  // GLSL21
  bool RequiresPrecompiledShaders() override { return false; }
  bool CreateShader(Shader* shader) override;
  void ReleaseShader(Shader* shader) override;
  void SetShader(Shader* shader) override;
  void SetEye(int) override { SetShader(nullptr); }
  void Present() override;
  bool ReadFrame(unsigned char** pixels, int* width, int* height) override;
  void Clear(float red, float green, float blue) override;
  void ClearDepth(float depth) override;
  bool SetScissor(int x, int y, int width, int height) override;
  void DisableScissor() override;
  void SetBlendMode(int mode) override;
  void SetTextureFilter(int stage, int min_filter, int mag_filter, int mip_filter) override;
  void SetTextureAddressing(int stage, int u, int v, int w) override;
  void SetDepthTest(bool enabled) override;
  void SetDepthFunction(int function) override;
  void SetDepthWrite(bool enabled) override;
  void SetColorWrite(bool enabled) override;
  void SetCullMode(int mode) override;
  void SetTexture(int stage, void* texture) override;
  void DrawIndexedTriangles(RenderVertexBuffer* vertices, int vertex_count, RenderIndexBuffer* indices,
                            int triangle_count) override;
  void DrawIndexedLines(RenderVertexBuffer* vertices, RenderIndexBuffer* indices, int line_count) override;

 private:
  enum { kStages = 8 };
  struct SamplerState {
    int min_filter = 2, mag_filter = 2, mip_filter = 2;
    int u = 1, v = 1, w = 1;
  };
  void ApplyDefaultStates();
  void ApplyCull();
  void ApplySamplers();
  bool ApplyShader(RenderVertexBuffer* vertices);
  void Draw(unsigned mode, RenderVertexBuffer* vertices, RenderIndexBuffer* indices, int index_count);
  int TargetHeight() const;
  void Log(const char* text) const;
  void Warn(const char* text) const;

  const EngineServices* services_ = nullptr;
  const RendererHost* host_ = nullptr;
  VideoParameters* parameters_ = nullptr;
  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  unsigned framebuffer_ = 0;
  unsigned white_texture_ = 0;
  Bitmap* colour_target_ = nullptr;
  Bitmap* depth_target_ = nullptr;
  Shader* shader_ = nullptr;
  Shader* default_shader_ = nullptr;  // the built-in shader, for draws without one
  unsigned stage_textures_[kStages] = {};
  SamplerState samplers_[kStages];
  int cull_mode_ = 0;
  int maximum_texture_size_ = 0;
  std::set<Bitmap*> render_targets_;
};

// The one OpenGL renderer object, made on the first call.
RendImpOpenGL* OVI_OpenGLRenderer();
