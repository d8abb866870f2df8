/*
 * Runs the engine's renderer on Direct3D 9: device creation, loss and reset, bitmap textures and
 * render targets, shaders compiled with D3DX, vertex and index buffers, and indexed or instanced
 * drawing. Initialize must run first; it stores the service table, host and video parameters,
 * creates the device and keeps the back colour and depth surfaces that a null render target
 * restores. device_valid_ gates the device calls and goes false when the device is lost; Present
 * notices the loss and calls Reset once the device can be reset. Reset drops and recreates what
 * lives in the default pool, using the shared lists render_targets_ and buffers_, and reapplies
 * states and the current shader.
 */
#include "render/d3d9/renderer_d3d9.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <vector>
#include <string>

#include "render/bitmap.h"
#include "render/renderer_host.h"
#include "render/shader.h"
#include "render/texture_packing.h"

#include <d3dx9shader.h>

// One per renderer buffer, listed in buffers_. index selects which of vertices or indices is used;
// length is count times stride in bytes; only records in D3DPOOL_DEFAULT are dropped and recreated
// by Reset.
struct RendImpD3D9::BufferRecord {
  bool index;
  bool dynamic;
  IDirect3DVertexBuffer9* vertices;
  IDirect3DIndexBuffer9* indices;
  DWORD usage;
  D3DPOOL pool;
  unsigned char* shadow;  // system-memory copy, with hardware vertex processing
  // The pointer LockRecord last handed out, null again after UnlockRecord.
  void* lock;
  UINT length;
  int stride;
};

// A shader samples at most this many textures (the shader record's limit).
const int kShaderTextureStages = 4;

// What the renderer keeps for a shader.
struct ShaderHardware {
  // The Declaration cache holds its own reference; this one is added by CreateShader and dropped
  // by ReleaseHardware, so clearing the cache leaves the shader's declaration alive.
  IDirect3DVertexDeclaration9* declaration;
  IDirect3DVertexShader9* vertex_shader;
  IDirect3DPixelShader9* pixel_shader;
  // Constant tables produced by compilation: they map constant names to handles and write values
  // into the device.
  ID3DXConstantTable* vertex_table;
  ID3DXConstantTable* pixel_table;
  // The pixel constant "_const_reciprocal_texture_dimensions_<i>" of each texture stage the
  // shader samples with an offset (null when the code has none).
  D3DXHANDLE reciprocal_texture_dimensions[kShaderTextureStages];
  std::vector<D3DXHANDLE> vertex_handles, pixel_handles;  // null for an unmapped constant
};

namespace {

// Backs the string GetSupportedResolutions returns; that pointer stays valid until the next call
// rebuilds it.
std::string supported_resolutions;

enum { kWarning = 1, kError = 2 };  // log levels of the service table's reporting operation

// The log goes through the service table the renderer was given; before Initialize there is none.
template <typename... Args>
void Log(const EngineServices* services, const char* format, Args... args) {
  if (services) services->OV_Log(format, args...);
}

template <typename... Args>
void Report(const EngineServices* services, int level, const char* format, Args... args) {
  if (services) services->OV_Report(level, format, args...);
}

// Releases a COM object, nulls the caller's pointer and returns the count left; a null pointer
// gives 0, so releasing the same member twice does nothing the second time.
template <typename T>
ULONG Release(T*& object) {
  if (!object) return 0;
  ULONG left = object->Release();
  object = nullptr;
  return left;
}

// The hardware block's texture pointer holds the IDirect3DTexture9 this renderer created.
IDirect3DTexture9* TextureOf(const Bitmap* bitmap) {
  return bitmap ? static_cast<IDirect3DTexture9*>(bitmap->hardware.texture) : nullptr;
}

// The declaration of an engine vertex format: its components in bit order, packed. A null device
// forgets the declarations made so far.
IDirect3DVertexDeclaration9* Declaration(IDirect3DDevice9* device, int format) {
  // The cache serves one device: when a different device or null is passed, every cached
  // declaration is released and the cache restarts. Returned declarations belong to the cache; a
  // caller that keeps one must add its own reference.
  static std::map<int, IDirect3DVertexDeclaration9*> known;
  static IDirect3DDevice9* known_device = nullptr;
  if (known_device != device) {
    for (auto& entry : known) entry.second->Release();
    known.clear();
    known_device = device;
  }
  if (!device) return nullptr;
  auto found = known.find(format);
  if (found != known.end()) return found->second;
  // Components in bit order with their byte sizes; offsets accumulate, so format 7 (bits 1, 2, 4)
  // puts position at 0, colour at 12 and the texture coordinate at 16, a 24-byte vertex.
  struct Component {
    int bit;
    BYTE type, usage, usage_index, size;
  } components[] = {
      {1, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12},   {2, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4},
      {4, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 8},    {8, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12},
      {16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1, 8},   {32, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0, 12},
      {64, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0, 12},  {128, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0, 4},
      {256, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0, 16},
  };
  // Nine components and the end marker fill at most ten elements.
  D3DVERTEXELEMENT9 elements[10];
  int count = 0;
  WORD offset = 0;
  for (const Component& c : components) {
    if (!(format & c.bit)) continue;
    elements[count++] = D3DVERTEXELEMENT9{0, offset, c.type, D3DDECLMETHOD_DEFAULT, c.usage, c.usage_index};
    offset = static_cast<WORD>(offset + c.size);
  }
  // The end marker Direct3D needs to know where the element list stops.
  elements[count] = D3DVERTEXELEMENT9{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  // A failed creation is not cached, so the next call tries again.
  if (FAILED(device->CreateVertexDeclaration(elements, &declaration))) return nullptr;
  known[format] = declaration;
  return declaration;
}

// Element m.m[column * 4 + row] goes to out.m[row][column]: flat index 4 lands at row 0, column 1,
// and flat index 1 at row 1, column 0.
D3DMATRIX Transposed(const OV_Matrix& m) {
  D3DMATRIX out;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) out.m[row][column] = m.m[column * 4 + row];
  return out;
}

}  // namespace

// One renderer object, made on the first call and kept for the life of the process.
RendImpD3D9* OVI_Direct3D9Renderer() {
  static RendImpD3D9* renderer = new RendImpD3D9();
  return renderer;
}

RendImpD3D9::RendImpD3D9() = default;

// Frees only the buffer records and their shadow copies; Direct3D objects are released by Shutdown
// and ReleaseRecord.
RendImpD3D9::~RendImpD3D9() {
  for (BufferRecord* record : buffers_) {
    free(record->shadow);
    delete record;
  }
}

// Made once and reused; Shutdown releases it, after which the next call makes a new one.
bool RendImpD3D9::CreateDirect3D() {
  if (!direct3d_) direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  return direct3d_ != nullptr;
}

// Caps are read from the default adapter's HAL device the first time they are needed
// (MaxTextureWidth 0 means not yet read) and kept in caps_. The result is the smaller side: 8192
// by 4096 gives 4096. Without Direct3D, or when caps fail, it is 0.
int RendImpD3D9::GetMaximumTextureSize() {
  if (!direct3d_) return 0;
  if (!caps_.MaxTextureWidth && FAILED(direct3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps_))) return 0;
  return static_cast<int>(caps_.MaxTextureWidth < caps_.MaxTextureHeight ? caps_.MaxTextureWidth : caps_.MaxTextureHeight);
}

// Builds a comma-separated list such as "640x480,800x600" of the default adapter's 32-bit modes;
// empty when Direct3D cannot be created.
const char* RendImpD3D9::GetSupportedResolutions() {
  supported_resolutions.clear();
  if (!CreateDirect3D()) return supported_resolutions.c_str();
  UINT count = direct3d_->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
  std::set<std::pair<UINT, UINT>> seen;
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode;
    if (FAILED(direct3d_->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode))) continue;
    if (mode.Format != D3DFMT_X8R8G8B8 && mode.Format != D3DFMT_A8R8G8B8 && mode.Format != D3DFMT_R8G8B8) continue;
    // Modes that differ only in refresh rate repeat a size; the set keeps the first of them.
    if (!seen.insert({mode.Width, mode.Height}).second) continue;
    char entry[32];
    snprintf(entry, sizeof entry, "%ux%u", mode.Width, mode.Height);
    if (!supported_resolutions.empty()) supported_resolutions += ',';
    supported_resolutions += entry;
  }
  return supported_resolutions.c_str();
}

// Entry and list are both wrapped in commas, so "800x600" cannot match inside "1800x600". The
// windowed flag plays no part, and each call enumerates the modes again.
bool RendImpD3D9::IsResolutionSupported(int width, int height, bool) {
  char entry[32];
  snprintf(entry, sizeof entry, "%dx%d", width, height);
  std::string list = std::string(",") + GetSupportedResolutions() + ",";
  return list.find(std::string(",") + entry + ",") != std::string::npos;
}

// Fills present_, which both CreateDevice and Reset pass to Direct3D. Windowed mode takes the
// desktop's format (D3DFMT_UNKNOWN), fullscreen asks for X8R8G8B8; host features choose immediate
// presentation and 4-sample multisampling.
void RendImpD3D9::BuildPresentParameters(int width, int height, bool windowed) {
  memset(&present_, 0, sizeof present_);
  present_.hDeviceWindow = window_;
  present_.BackBufferWidth = static_cast<UINT>(width);
  present_.BackBufferHeight = static_cast<UINT>(height);
  present_.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present_.EnableAutoDepthStencil = TRUE;
  present_.AutoDepthStencilFormat = D3DFMT_D16;
  present_.Windowed = windowed ? TRUE : FALSE;
  present_.BackBufferFormat = windowed ? D3DFMT_UNKNOWN : D3DFMT_X8R8G8B8;
  present_.PresentationInterval = host_->has_feature("DISABLE_VSYNC") ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;
  if (host_->has_feature("ANTIALIAS")) present_.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
}

// The D3D9_FALLBACK feature selects software vertex processing; that choice also decides how
// CreateRecord makes buffers.
bool RendImpD3D9::CreateDevice() {
  if (!CreateDirect3D()) return false;
  BuildPresentParameters(parameters_->width, parameters_->height, parameters_->windowed != 0);
  hardware_vertex_processing_ = !host_->has_feature("D3D9_FALLBACK");
  Log(services_, "D3D9 %s hardware vertex processing.", hardware_vertex_processing_ ? "is using" : "is not using");
  DWORD behaviour = hardware_vertex_processing_ ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (FAILED(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, behaviour, &present_, &device_))) {
    Report(services_, kError, "Unable to CreateDevice.");
    device_ = nullptr;
    return false;
  }
  device_valid_ = true;
  Log(services_, "Direct3D9 device created.");
  return true;
}

// Blend mode 1 and filter 2 go through the service table, so the engine's record of them matches
// the device. Lighting, depth test and culling are off and blending on; stage 0 multiplies texture
// by vertex colour only while a texture is bound. Each sampler up to MaxSimultaneousTextures (at
// least 1, at most 16) gets clamp addressing and anisotropic filtering.
void RendImpD3D9::ApplyDefaultStates() {
  if (!device_valid_) return;
  services_->OV_SetBlendMode(1);
  services_->OV_SetTextureFilter(2);
  IDirect3DDevice9* d = device_;
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAREF, 1);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d->SetTextureStageState(0, D3DTSS_COLOROP, stage_textures_[0] ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, stage_textures_[0] ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  DWORD samplers = caps_.MaxSimultaneousTextures ? caps_.MaxSimultaneousTextures : 1;
  for (DWORD s = 0; s < samplers && s < 16; ++s) {
    d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
    d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_ANISOTROPIC);
    d->SetSamplerState(s, D3DSAMP_MAXANISOTROPY, caps_.MaxAnisotropy);
  }
}

// Keeps a reference to the device's back colour and depth surfaces; SetColourTarget and
// SetDepthTarget rebind them for a null bitmap, and ReleaseBackBuffers drops them before a reset.
void RendImpD3D9::KeepBackBuffers() {
  if (!device_valid_) return;
  device_->GetRenderTarget(0, &back_colour_);
  device_->GetDepthStencilSurface(&back_depth_);
}

void RendImpD3D9::ReleaseBackBuffers() {
  Release(back_colour_);
  Release(back_depth_);
}

// A null host fails at once. Services and host must be stored before CreateDevice, which logs and
// reads host features; caps come from the created device before ApplyDefaultStates, which sizes
// its sampler loop from them.
bool RendImpD3D9::Initialize(const EngineServices* services, const RendererHost* host, VideoParameters* parameters) {
  if (!host) return false;
  services_ = services;
  host_ = host;
  parameters_ = parameters;
  device_valid_ = false;
  window_ = static_cast<HWND>(host->window);
  if (!CreateDevice()) return false;
  // 0 matches no mode, so SetBlendMode's first call only disables blending when it asks for mode
  // 3; otherwise the enable set by ApplyDefaultStates stands.
  applied_blend_mode_ = 0;
  device_->GetDeviceCaps(&caps_);
  ApplyDefaultStates();
  KeepBackBuffers();
  Log(services_, "Vertex Shader level %d.%d", static_cast<int>(D3DSHADER_VERSION_MAJOR(caps_.VertexShaderVersion)),
         static_cast<int>(D3DSHADER_VERSION_MINOR(caps_.VertexShaderVersion)));
  Log(services_, "Pixel Shader level %d.%d", static_cast<int>(D3DSHADER_VERSION_MAJOR(caps_.PixelShaderVersion)),
         static_cast<int>(D3DSHADER_VERSION_MINOR(caps_.PixelShaderVersion)));
  Log(services_, "NPOT textures %s", (caps_.TextureCaps & D3DPTEXTURECAPS_POW2) ? "not supported" : "supported");
  Log(services_, "NPOT textures conditional %s", (caps_.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) ? "true" : "false");
  SetFocus(window_);
  SetForegroundWindow(window_);
  return true;
}

// Releases the back surfaces, unbinds everything from the device, then releases the device and
// Direct3D; any count left after a release is reported. caps_ is zeroed so GetMaximumTextureSize
// reads caps again later.
void RendImpD3D9::Shutdown() {
  Log(services_, "RendImpD3D9::Shutdown..");
  if (device_valid_) {
    ULONG left = Release(back_colour_);
    if (left) Report(services_, kError, "D3D9 RT Color Surface reference count %d on shutdown. Should be zero.", static_cast<int>(left));
    left = Release(back_depth_);
    if (left) Report(services_, kError, "D3D9 RT Depth Surface reference count %d on shutdown. Should be zero.", static_cast<int>(left));
  }
  for (IDirect3DBaseTexture9*& texture : stage_textures_) texture = nullptr;
  Declaration(nullptr, 0);  // forget the declarations of this device
  if (device_) {
    device_->SetVertexDeclaration(nullptr);
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    for (DWORD s = 0; s < 8; ++s) device_->SetTexture(s, nullptr);
  }
  ULONG left = Release(device_);
  if (left) Report(services_, kError, "D3D9 pd3dDevice reference count %d on shutdown. Should be zero.", static_cast<int>(left));
  left = Release(direct3d_);
  if (left) Report(services_, kError, "D3D9 pD3D reference count %d on shutdown. Should be zero.", static_cast<int>(left));
  device_valid_ = false;
  memset(&caps_, 0, sizeof caps_);
}

// min_z and max_z are the depth range the viewport maps to; ChangeDisplayMode passes 0 and 1.
void RendImpD3D9::SetViewport(int x, int y, int width, int height, float min_z, float max_z) {
  if (!device_valid_) return;
  D3DVIEWPORT9 viewport = {static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                           static_cast<DWORD>(height), min_z, max_z};
  device_->SetViewport(&viewport);
}

// A null bitmap rebinds the kept back buffer. Otherwise the texture's top-level surface is bound,
// and the reference GetSurfaceLevel added is dropped at once because the device holds its own
// while the surface is bound.
bool RendImpD3D9::SetColourTarget(Bitmap* bitmap) {
  if (!device_valid_) return false;
  if (!bitmap) return SUCCEEDED(device_->SetRenderTarget(0, back_colour_));
  IDirect3DTexture9* texture = TextureOf(bitmap);
  IDirect3DSurface9* surface = nullptr;
  if (!texture || FAILED(texture->GetSurfaceLevel(0, &surface))) return false;
  bool ok = SUCCEEDED(device_->SetRenderTarget(0, surface));
  surface->Release();
  return ok;
}

bool RendImpD3D9::SetDepthTarget(Bitmap* bitmap) {
  if (!device_valid_) return false;
  if (!bitmap) return SUCCEEDED(device_->SetDepthStencilSurface(back_depth_));
  IDirect3DTexture9* texture = TextureOf(bitmap);
  IDirect3DSurface9* surface = nullptr;
  if (!texture || FAILED(texture->GetSurfaceLevel(0, &surface))) return false;
  bool ok = SUCCEEDED(device_->SetDepthStencilSurface(surface));
  surface->Release();
  return ok;
}

// Both targets are set even if the colour one fails; the result is true only when both succeeded.
bool RendImpD3D9::SetRenderTarget(Bitmap* colour, Bitmap* depth) {
  bool colour_ok = SetColourTarget(colour);
  bool depth_ok = SetDepthTarget(depth);
  return colour_ok && depth_ok;
}

// Makes a default-pool texture for a render-target or depth bitmap and lists it in render_targets_
// so Reset can recreate it. Without non-power-of-two support the size is rounded up and written
// back, so 300 by 200 becomes 512 by 256. Type 1 takes X8R8G8B8, 3 R32F, 4 a D16 depth-stencil and
// any other A8R8G8B8; a name containing "MIPMAP" adds automatic mip generation except for type 4.
bool RendImpD3D9::CreateBitmapTexture(Bitmap* bitmap) {
  if (!device_valid_ || !bitmap) return false;
  int type = bitmap->type;
  if (caps_.TextureCaps & D3DPTEXTURECAPS_POW2) {
    bitmap->width = OVI_NextPowerOfTwo(bitmap->width);
    bitmap->height = OVI_NextPowerOfTwo(bitmap->height);
  }
  bool mipmaps = bitmap->name && strstr(bitmap->name, "MIPMAP");
  DWORD usage = type == 4 ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET | (mipmaps ? D3DUSAGE_AUTOGENMIPMAP : 0);
  D3DFORMAT format = type == 1 ? D3DFMT_X8R8G8B8 : type == 3 ? D3DFMT_R32F : type == 4 ? D3DFMT_D16 : D3DFMT_A8R8G8B8;
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(device_->CreateTexture(static_cast<UINT>(bitmap->width), static_cast<UINT>(bitmap->height), 1, usage,
                                    format, D3DPOOL_DEFAULT, &texture, nullptr))) {
    if (type == 4) Report(services_, kError, "Unable to Create D3D9 Texture.");
    else Report(services_, kError, "Unable to Create D3D9 Texture for bitmap type %d.", type);
    return false;
  }
  OVI_SetRenderTargetTexture(bitmap, texture);
  render_targets_.insert(bitmap);
  return true;
}

// Uploads a bitmap's pixels into a managed-pool texture, which survives device loss and so is not
// listed in render_targets_. OVI_PlanTexture chooses the texture size and layout,
// OVI_PackTexturePixels writes the pixels at the locked surface's pitch, and OVI_SetPlannedTexture
// records texture and plan on the bitmap. A "MIPMAP" name asks for a full mip chain (level count
// 0).
bool RendImpD3D9::LoadBitmapPixels(Bitmap* bitmap) {
  if (!bitmap) {
    Report(services_, kError, "BitmapPacker::BeginPacking got null bitmap pointer. This should never happen.");
    return false;
  }
  if (!bitmap->pixels) {
    Report(services_, kError, "BitmapPacker::BeginPacking bitmap '%s' has no pixels. This should never happen.",
              bitmap->name ? bitmap->name : "NULL");
    return false;
  }
  if (!device_valid_) return false;
  TexturePlan plan = OVI_PlanTexture(bitmap);
  bool mipmaps = bitmap->name && strstr(bitmap->name, "MIPMAP");
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(device_->CreateTexture(static_cast<UINT>(plan.texture_width), static_cast<UINT>(plan.texture_height),
                                    mipmaps ? 0 : 1, mipmaps ? D3DUSAGE_AUTOGENMIPMAP : 0, D3DFMT_A8R8G8B8,
                                    D3DPOOL_MANAGED, &texture, nullptr))) {
    Report(services_, kError, "Unable to Create D3D9 Texture.");
    return false;
  }
  IDirect3DSurface9* level = nullptr;
  if (FAILED(texture->GetSurfaceLevel(0, &level))) {
    Report(services_, kError, "Unable to GetSurfaceLevel for D3D9 Texture.");
    texture->Release();
    return false;
  }
  D3DLOCKED_RECT locked;
  // Each failure path releases what was obtained so far, in reverse order of getting it.
  if (FAILED(level->LockRect(&locked, nullptr, D3DLOCK_DISCARD))) {
    Report(services_, kError, "Unable to lock bitmap surface.");
    level->Release();
    texture->Release();
    return false;
  }
  OVI_PackTexturePixels(*bitmap, plan, static_cast<unsigned char*>(locked.pBits), static_cast<size_t>(locked.Pitch));
  level->UnlockRect();
  level->Release();
  OVI_SetPlannedTexture(bitmap, texture, plan);
  return true;
}

// Removes the bitmap from render_targets_ even without a texture. The host hears of the release
// before it happens, and every stage_textures_ entry pointing at the texture is cleared; the
// device's own bindings are not touched here.
void RendImpD3D9::FreeBitmapTexture(Bitmap* bitmap) {
  if (!bitmap) return;
  render_targets_.erase(bitmap);  // also one whose texture a failed reset already dropped
  if (!bitmap->hardware.has_texture) return;
  host_->texture_released(bitmap->hardware.texture);
  for (IDirect3DBaseTexture9*& bound : stage_textures_)
    if (bound == bitmap->hardware.texture) bound = nullptr;
  bitmap->hardware.has_texture = 0;
  IDirect3DTexture9* texture = TextureOf(bitmap);
  // The count reported is what remains after this release, and only a count above 1 is reported.
  ULONG left = Release(texture);
  if (left > 1)
    Report(services_, kError, "'%s' D3D Texture/Surface reference count is %d, not zero!", bitmap->name ? bitmap->name : "NULL",
              static_cast<int>(left));
  bitmap->hardware.texture = nullptr;
}

// Reads a render target back into the bitmap's pixel array: the texture's top level is copied to a
// system-memory surface, which is locked and copied row by row. It needs a valid device and a
// render-target bitmap with a texture and pixels; otherwise it returns false.
bool RendImpD3D9::CopyRenderTargetToBitmapPixels(Bitmap* bitmap) {
  if (!device_valid_ || !bitmap || !(bitmap->flags & BITMAP_FLAG_RENDER_TARGET) || !bitmap->hardware.has_texture ||
      !bitmap->pixels)
    return false;
  IDirect3DSurface9* level = nullptr;
  IDirect3DSurface9* copy = nullptr;
  bool ok = false;
  const BitmapHardware& h = bitmap->hardware;
  if (FAILED(TextureOf(bitmap)->GetSurfaceLevel(0, &level))) {
    Report(services_, kWarning, "Failed to GetSurfaceLevel.");
  } else if (FAILED(device_->CreateOffscreenPlainSurface(static_cast<UINT>(h.texture_width),
                                                         static_cast<UINT>(h.texture_height), D3DFMT_X8R8G8B8,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
    Report(services_, kWarning, "Failed to CreateOffscreenPlainSurface.");
  } else if (FAILED(device_->GetRenderTargetData(level, copy))) {
    Report(services_, kWarning, "Failed to GetRenderTargetData.");
  } else {
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      // The pixels are image_width x image_height.
      const int width = bitmap->image_width, height = bitmap->image_height;
      if (h.texture_width > width || h.texture_height > height)
        Report(services_, kWarning, "CopyRenderTargetToBitmapPixels surface dimension %dx%d is bigger than bitmap %dx%d.",
                  h.texture_width, h.texture_height, width, height);
      // Only the overlap is copied: a 256 by 256 texture into a 200 by 150 image copies 150 rows
      // of 200 pixels, destination rows image_width times 4 bytes apart and source rows Pitch
      // apart.
      int rows = h.texture_height < height ? h.texture_height : height;
      int columns = h.texture_width < width ? h.texture_width : width;
      for (int y = 0; y < rows; ++y)
        memcpy(bitmap->pixels + static_cast<size_t>(y) * width * 4,
               static_cast<unsigned char*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
               static_cast<size_t>(columns) * 4);
      copy->UnlockRect();
      ok = true;
    }
  }
  // Reached from every branch; Release accepts the null a failed step leaves behind.
  Release(copy);
  Release(level);
  return ok;
}

namespace {

// Compiles the entry point "main" for the given profile, a null code string as an empty one. On
// failure the compiler's messages are reported with the shader's name and null is returned; the
// profile's first letter tells a vertex shader from a pixel shader in the message.
ID3DXBuffer* Compile(const EngineServices* services, const char* name, const char* code, const char* profile, ID3DXConstantTable** table) {
  ID3DXBuffer* compiled = nullptr;
  ID3DXBuffer* messages = nullptr;
  HRESULT result = D3DXCompileShader(code ? code : "", code ? static_cast<UINT>(strlen(code)) : 0, nullptr, nullptr,
                                     "main", profile, 0, &compiled, &messages, table);
  if (FAILED(result)) {
    const char* text = messages ? static_cast<const char*>(messages->GetBufferPointer()) : "";
    if (profile[0] == 'v') Report(services, kError, "Failed to compile vertex shader '%s':\n%s", name, text);
    else Report(services, kError, "Failed to compile pixel shader '%s':\n'%s'", name, text);
    Release(compiled);
  }
  Release(messages);
  return compiled;
}

// handles[i] belongs to constants[i] and is null when the compiled code has no constant of that
// name, for example one the compiler dropped as unused; WriteConstants skips those. A count below
// 1 gives an empty list.
void MapConstants(const EngineServices* services, const char* shader, ID3DXConstantTable* table, const ShaderConstant* constants, int count,
                  std::vector<D3DXHANDLE>& handles) {
  handles.assign(static_cast<size_t>(count > 0 ? count : 0), nullptr);
  for (int i = 0; i < count; ++i) {
    handles[i] = table ? table->GetConstantByName(nullptr, constants[i].name) : nullptr;
    if (!handles[i])
      Report(services, kWarning, "Not able to map d3d shader '%s' constant '%s'. Unused constant?", shader,
                constants[i].name ? constants[i].name : "");
  }
}

// Deletes the record too, so the pointer is unusable afterwards.
void ReleaseHardware(ShaderHardware* h) {
  Release(h->declaration);
  Release(h->vertex_shader);
  Release(h->pixel_shader);
  Release(h->vertex_table);
  Release(h->pixel_table);
  delete h;
}

// Writes each mapped constant from its data pointer, a count of 0 or less counting as 1; n counts
// elements, so FLOAT3 with count 2 passes 6 floats. Unknown types write nothing, and a failure is
// reported without stopping the rest.
void WriteConstants(const EngineServices* services, IDirect3DDevice9* device, ID3DXConstantTable* table, const ShaderConstant* constants,
                    const std::vector<D3DXHANDLE>& handles) {
  for (size_t i = 0; i < handles.size(); ++i) {
    D3DXHANDLE handle = handles[i];
    if (!handle) continue;
    const ShaderConstant& c = constants[i];
    UINT n = static_cast<UINT>(c.count > 0 ? c.count : 1);
    HRESULT result = D3D_OK;
    switch (c.type) {
      case OV_SHADER_BOOL: result = table->SetBoolArray(device, handle, static_cast<const BOOL*>(c.data), n); break;
      case OV_SHADER_FLOAT: result = table->SetFloatArray(device, handle, static_cast<const float*>(c.data), n); break;
      case OV_SHADER_FLOAT2: result = table->SetFloatArray(device, handle, static_cast<const float*>(c.data), 2 * n); break;
      case OV_SHADER_FLOAT3: result = table->SetFloatArray(device, handle, static_cast<const float*>(c.data), 3 * n); break;
      case OV_SHADER_FLOAT4:
        result = table->SetVectorArray(device, handle, static_cast<const D3DXVECTOR4*>(c.data), n);
        break;
      case OV_SHADER_FLOAT4X4:
        result = table->SetMatrixTransposeArray(device, handle, static_cast<const D3DXMATRIX*>(c.data), n);
        break;
      case OV_SHADER_FLOAT2X2:
      case OV_SHADER_FLOAT3X3: {
        // Groups of 2 or 3 floats, each matrix widened into the top-left corner of a 4x4 one and
        // written transposed like FLOAT4X4 (the table writes as many rows and columns as the
        // constant has): the shader's matrix has the groups as its columns.
        int size = c.type == OV_SHADER_FLOAT2X2 ? 2 : 3;
        const float* data = static_cast<const float*>(c.data);
        std::vector<D3DXMATRIX> widened(n);
        for (UINT k = 0; k < n; ++k) {
          memset(static_cast<void*>(&widened[k]), 0, sizeof(D3DXMATRIX));  // a plain record of floats
          // Matrix k starts at float k times size times size: for FLOAT2X2 with k 1, row 0 takes
          // floats 4 and 5 and row 1 floats 6 and 7.
          for (int row = 0; row < size; ++row)
            for (int column = 0; column < size; ++column) widened[k].m[row][column] = data[(k * size + row) * size + column];
        }
        result = table->SetMatrixTransposeArray(device, handle, widened.data(), n);
        break;
      }
      case OV_SHADER_INT: result = table->SetIntArray(device, handle, static_cast<const INT*>(c.data), n); break;
      default: break;
    }
    if (FAILED(result))
      Report(services, kWarning, "D3D Error with %s: return code %x", ("shader_constants['" + std::string(c.name ? c.name : "") + "']").c_str(),
                static_cast<unsigned>(result));
  }
}

}  // namespace

bool RendImpD3D9::CreateShader(Shader* shader) {
  // Shaders, their declarations and constant tables live outside video memory: they are created
  // while the device is lost as well, so that a shader asked for then is there after the reset.
  if (!device_ || !shader) return false;
  const char* name = shader->name ? shader->name : "";
  ShaderHardware* h = new ShaderHardware{};
  h->declaration = Declaration(device_, shader->vertex_format);
  // This reference belongs to the shader and is dropped by ReleaseHardware, independent of the
  // cache's own.
  if (h->declaration) h->declaration->AddRef();
  ID3DXBuffer* vertex = Compile(services_, name, shader->vertex_code, "vs_3_0", &h->vertex_table);
  // The pixel shader is only compiled when the vertex one succeeded. Each later step runs only
  // while ok holds; on any failure ReleaseHardware frees everything made so far and
  // shader->hardware is left as it was.
  ID3DXBuffer* pixel = vertex ? Compile(services_, name, shader->pixel_code, "ps_3_0", &h->pixel_table) : nullptr;
  // Compile failures are reported by Compile; the steps after it say here which one failed.
  bool ok = vertex && pixel;
  if (ok && !h->declaration) {
    Report(services_, kError, "Shader '%s': creating the vertex declaration for vertex format %d failed.", name,
           shader->vertex_format);
    ok = false;
  }
  HRESULT result = D3D_OK;
  if (ok && FAILED(result = device_->CreateVertexShader(static_cast<const DWORD*>(vertex->GetBufferPointer()),
                                                        &h->vertex_shader))) {
    Report(services_, kError, "Shader '%s': CreateVertexShader failed (return code %x).", name, static_cast<unsigned>(result));
    ok = false;
  }
  if (ok && FAILED(result = device_->CreatePixelShader(static_cast<const DWORD*>(pixel->GetBufferPointer()),
                                                       &h->pixel_shader))) {
    Report(services_, kError, "Shader '%s': CreatePixelShader failed (return code %x).", name, static_cast<unsigned>(result));
    ok = false;
  }
  Release(vertex);
  Release(pixel);
  if (!ok) {
    ReleaseHardware(h);
    return false;
  }
  // Stage 2, for example, looks up "_const_reciprocal_texture_dimensions_2"; a null handle means
  // the code has no such constant and ApplyShaderState skips that stage.
  for (int stage = 0; stage < kShaderTextureStages && h->pixel_table; ++stage) {
    std::string constant = "_const_reciprocal_texture_dimensions_" + std::to_string(stage);
    h->reciprocal_texture_dimensions[stage] = h->pixel_table->GetConstantByName(nullptr, constant.c_str());
  }
  MapConstants(services_, name, h->vertex_table, shader->vertex_constants, shader->vertex_constant_count, h->vertex_handles);
  MapConstants(services_, name, h->pixel_table, shader->pixel_constants, shader->pixel_constant_count, h->pixel_handles);
  // A texture named "noise" is the sampler constant "_tex_noise" and must sit in sampler register
  // i, because SetTexture binds by stage number. A missing sampler reads as -1; mismatches only
  // warn, the shader is still created.
  for (int i = 0; i < shader->texture_count && h->pixel_table; ++i) {
    std::string sampler = std::string("_tex_") + (shader->textures[i] ? shader->textures[i] : "");
    D3DXHANDLE handle = h->pixel_table->GetConstantByName(nullptr, sampler.c_str());
    int index = handle ? static_cast<int>(h->pixel_table->GetSamplerIndex(handle)) : -1;
    if (index != i)
      Report(services_, kWarning, "Shader '%s' bitmap input #%d ('%s') is not mapped correctly. %d != %d.", name, i,
                shader->textures[i] ? shader->textures[i] : "", index, i);
  }
  shader->hardware = h;
  return true;
}

// A current shader is first replaced by the fixed-function pipeline, so the device does not keep
// released shader objects bound.
void RendImpD3D9::ReleaseShader(Shader* shader) {
  if (!shader || !shader->hardware) return;
  if (shader_ == shader) SetShader(nullptr);
  ReleaseHardware(static_cast<ShaderHardware*>(shader->hardware));
  shader->hardware = nullptr;
}

// shader_ is remembered even while the device is lost, so Reset can reapply it; a shader without
// hardware counts as none.
void RendImpD3D9::SetShader(Shader* shader) {
  shader_ = shader && shader->hardware ? shader : nullptr;
  if (!device_valid_) return;
  if (!shader_) {
    // The fixed-function pipeline draws; the declaration follows each draw's vertex format.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    return;
  }
  ShaderHardware* h = static_cast<ShaderHardware*>(shader_->hardware);
  device_->SetVertexDeclaration(h->declaration);
  device_->SetVertexShader(h->vertex_shader);
  device_->SetPixelShader(h->pixel_shader);
}

// Runs before each draw. With a shader, every mapped constant is written, then the reciprocal size
// of each stage that has both a constant and a bound texture: 512 by 256 gives 0.001953125 and
// 0.00390625. Without one, the engine's world, view and projection matrices go to the fixed
// pipeline, each transposed.
void RendImpD3D9::ApplyShaderState(Shader* shader) {
  if (!device_valid_) return;
  if (shader && shader->hardware) {
    ShaderHardware* h = static_cast<ShaderHardware*>(shader->hardware);
    if (h->vertex_table) WriteConstants(services_, device_, h->vertex_table, shader->vertex_constants, h->vertex_handles);
    if (h->pixel_table) WriteConstants(services_, device_, h->pixel_table, shader->pixel_constants, h->pixel_handles);
    // Each texture's reciprocal dimensions come from the texture bound to its own stage.
    for (int stage = 0; stage < kShaderTextureStages; ++stage) {
      IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(stage_textures_[stage]);
      D3DSURFACE_DESC description;
      if (!h->reciprocal_texture_dimensions[stage] || !texture || FAILED(texture->GetLevelDesc(0, &description))) continue;
      float reciprocal[2] = {1.0f / description.Width, 1.0f / description.Height};
      HRESULT result = h->pixel_table->SetFloatArray(device_, h->reciprocal_texture_dimensions[stage], reciprocal, 2);
      if (FAILED(result))
        Report(services_, kWarning, "D3D Error with %s: return code %x", "setting the texture dimensions constant",
               static_cast<unsigned>(result));
    }
    return;
  }
  OV_Matrix world, view, projection;
  services_->OV_GetTransform(&world);
  services_->OV_GetViewTransform(&view);
  services_->OV_GetProjectionTransform(&projection);
  D3DMATRIX w = Transposed(world), v = Transposed(view), p = Transposed(projection);
  device_->SetTransform(D3DTS_WORLD, &w);
  device_->SetTransform(D3DTS_VIEW, &v);
  device_->SetTransform(D3DTS_PROJECTION, &p);
}

// Success, or any failure other than device-lost, ends the call. On loss the device is marked
// invalid; from then on each call polls TestCooperativeLevel and resets once it reports
// D3DERR_DEVICENOTRESET.
void RendImpD3D9::Present() {
  if (!device_) return;
  if (device_valid_) {
    HRESULT result = device_->Present(nullptr, nullptr, nullptr, nullptr);
    if (SUCCEEDED(result)) return;
    if (result != D3DERR_DEVICELOST) return;
    Log(services_, "D3D Device lost. Not rendering until properly reset.");
    device_valid_ = false;
  }
  if (device_->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) Reset();
}

// The three output pointers are written before any check, so none may be null. On success *pixels
// is a malloc'ed width times height times 4 buffer the caller frees; on failure it stays null with
// zero sizes. Only 32-bit back buffers are read; a multisampled one is resolved with StretchRect
// first, since GetRenderTargetData takes no multisampled source.
bool RendImpD3D9::ReadFrame(unsigned char** pixels, int* width, int* height) {
  *pixels = nullptr;
  *width = *height = 0;
  if (!device_valid_) {
    Report(services_, kWarning, "ReadFrame: the device is lost; no frame to read.");
    return false;
  }
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* resolved = nullptr;  // a plain copy of a multisampled back buffer
  IDirect3DSurface9* copy = nullptr;
  D3DSURFACE_DESC description = {};
  bool ok = false;
  if (FAILED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || FAILED(back->GetDesc(&description))) {
    Report(services_, kWarning, "ReadFrame: Failed to GetBackBuffer.");
  } else if (description.Format != D3DFMT_X8R8G8B8 && description.Format != D3DFMT_A8R8G8B8) {
    Report(services_, kWarning, "ReadFrame: back buffer format %d is not read (32-bit RGB only).",
           static_cast<int>(description.Format));
  } else if (description.MultiSampleType != D3DMULTISAMPLE_NONE &&
             (FAILED(device_->CreateRenderTarget(description.Width, description.Height, description.Format,
                                                 D3DMULTISAMPLE_NONE, 0, FALSE, &resolved, nullptr)) ||
              FAILED(device_->StretchRect(back, nullptr, resolved, nullptr, D3DTEXF_NONE)))) {
    Report(services_, kWarning, "ReadFrame: Failed to resolve the multisampled back buffer.");
  } else if (FAILED(device_->CreateOffscreenPlainSurface(description.Width, description.Height, description.Format,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr)) ||
             FAILED(device_->GetRenderTargetData(resolved ? resolved : back, copy))) {
    Report(services_, kWarning, "ReadFrame: Failed to GetRenderTargetData.");
  } else {
    D3DLOCKED_RECT locked;
    // A 1280-pixel-wide frame gives 5120-byte rows; the output is packed tight while source rows
    // are Pitch apart.
    const size_t row = static_cast<size_t>(description.Width) * 4;
    unsigned char* out = static_cast<unsigned char*>(malloc(row * description.Height));
    if (!out) {
      Report(services_, kWarning, "ReadFrame: no memory for a %ux%u frame.", description.Width, description.Height);
    } else if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      Report(services_, kWarning, "ReadFrame: Failed to LockRect.");
      free(out);
    } else {
      // X8R8G8B8 is B, G, R, X in memory: the bitmap channel order of this renderer, alpha made opaque.
      for (UINT y = 0; y < description.Height; ++y) {
        unsigned char* line = out + y * row;
        memcpy(line, static_cast<unsigned char*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, row);
        // Byte 3 of every pixel (offsets 3, 7, 11 and on) becomes 255.
        for (size_t x = 3; x < row; x += 4) line[x] = 255;
      }
      copy->UnlockRect();
      *pixels = out;
      *width = static_cast<int>(description.Width);
      *height = static_cast<int>(description.Height);
      ok = true;
    }
  }
  Release(copy);
  Release(resolved);
  Release(back);
  return ok;
}

// The public form announces recreated render targets to the host; ChangeDisplayMode calls
// Reset(false).
bool RendImpD3D9::Reset() { return Reset(true); }

// Direct3D 9 refuses a reset while default-pool resources or back-buffer references are held, so
// these are released and the device unbound first. A failed device reset returns false with the
// device still invalid, and the next Present tries again.
bool RendImpD3D9::Reset(bool announce_render_targets) {
  if (!device_) return false;
  device_valid_ = false;
  ReleaseBackBuffers();
  // Render-target textures live in video memory: they go and come back after the reset. The
  // list is kept until a reset succeeds, so a failed one leaves them to the next.
  std::vector<Bitmap*> targets(render_targets_.begin(), render_targets_.end());
  for (Bitmap* bitmap : targets) {
    if (!bitmap->hardware.has_texture) continue;
    host_->texture_released(bitmap->hardware.texture);
    IDirect3DTexture9* texture = TextureOf(bitmap);
    Release(texture);
    bitmap->hardware.texture = nullptr;
    bitmap->hardware.has_texture = 0;
  }
  for (IDirect3DBaseTexture9*& texture : stage_textures_) texture = nullptr;
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  for (DWORD s = 0; s < 8; ++s) device_->SetTexture(s, nullptr);
  // Only default-pool records are dropped, the dynamic ones under hardware vertex processing;
  // managed buffers survive the reset.
  for (BufferRecord* record : buffers_) {
    if (record->pool != D3DPOOL_DEFAULT) continue;
    Release(record->vertices);
    Release(record->indices);
  }
  if (FAILED(device_->Reset(&present_))) return false;
  device_valid_ = true;
  Log(services_, "D3D Device reset.");
  applied_blend_mode_ = 0;
  ApplyDefaultStates();
  SetShader(shader_);  // the reset left the device on the fixed pipeline
  KeepBackBuffers();
  Log(services_, "Reallocating vertex and index buffers...");
  for (BufferRecord* record : buffers_) {
    if (record->pool != D3DPOOL_DEFAULT) continue;
    // A recreated buffer is empty until Upload refills it from the shadow copy. One that fails to
    // recreate keeps null hardware, and draws skip it.
    CreateHardwareBuffer(record);
    if (record->shadow) Upload(record);
  }
  Log(services_, "Regenerating render targets...");
  // CreateBitmapTexture lists each bitmap again when it succeeds, so a failed recreation drops out
  // of the list.
  render_targets_.clear();
  for (Bitmap* bitmap : targets) {
    // Bitmaps without a name are neither recreated nor announced.
    if (!bitmap->name) continue;
    CreateBitmapTexture(bitmap);
  }
  // After a display-mode change the screen-size event's dispatch announces them instead, outside
  // the bitmap and sound locks that the change runs under.
  for (Bitmap* bitmap : targets) {
    if (!bitmap->name) continue;
    Log(services_, "Regenerating '%s'..", bitmap->name);
    if (announce_render_targets) host_->render_target_recreated(bitmap);
  }
  Log(services_, "All bitmaps regenerated.");
  // Lets the host reset its own drawing state now that the device is back at its default states.
  host_->reset_drawing_state();
  Log(services_, "D3D Device reset finalized.");
  return true;
}

// The host adjusts the window first, then present_ takes the new mode, kept for later resets even
// if this one fails. After the reset, states and the host's drawing state are set again and the
// viewport covers the new size.
bool RendImpD3D9::ChangeDisplayMode(int width, int height, bool windowed) {
  if (!device_) return false;
  host_->adjust_window(width, height, windowed);
  BuildPresentParameters(width, height, windowed);
  if (!Reset(false)) return false;
  ApplyDefaultStates();
  host_->reset_drawing_state();
  SetViewport(0, 0, width, height, 0.0f, 1.0f);
  return true;
}

// Channels are clamped then truncated, so 0.5 gives 127; depth is cleared to 1 as well whenever a
// depth surface is kept.
void RendImpD3D9::Clear(float red, float green, float blue) {
  if (!device_valid_) return;
  auto byte = [](float v) { return static_cast<int>((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f); };
  DWORD flags = D3DCLEAR_TARGET | (back_depth_ ? D3DCLEAR_ZBUFFER : 0);
  device_->Clear(0, nullptr, flags, D3DCOLOR_ARGB(255, byte(red), byte(green), byte(blue)), 1.0f, 0);
}

void RendImpD3D9::ClearDepth(float depth) {
  if (device_valid_) device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, depth, 0);
}

// Enables the scissor test and sets the rectangle from origin and size: (10, 20, 100, 50) gives
// right 110 and bottom 70.
bool RendImpD3D9::SetScissor(int x, int y, int width, int height) {
  if (!device_valid_) return false;
  device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  RECT rectangle = {x, y, x + width, y + height};
  return SUCCEEDED(device_->SetScissorRect(&rectangle));
}

void RendImpD3D9::DisableScissor() {
  if (device_valid_) device_->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
}

// Modes 1 to 7 index factors[mode - 1], mode 2 giving source times alpha added to the destination;
// mode 3 switches blending off. The enable state changes only on entering or leaving mode 3,
// tracked in applied_blend_mode_; an out-of-range mode changes no factors but is still recorded.
void RendImpD3D9::SetBlendMode(int mode) {
  if (!device_valid_) return;
  IDirect3DDevice9* d = device_;
  struct Factors {
    DWORD op, source, destination;
  } factors[] = {
      {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},  // 1
      {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE},          // 2
      {0, 0, 0},                                                  // 3: blending off
      {D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE},  // 4
      {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},        // 5
      {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},    // 6
      {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ONE},         // 7
  };
  if (mode == 3 && applied_blend_mode_ != 3) d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  if (mode != 3 && applied_blend_mode_ == 3) d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  if (mode >= 1 && mode <= 7 && mode != 3) {
    const Factors& f = factors[mode - 1];
    d->SetRenderState(D3DRS_BLENDOP, f.op);
    d->SetRenderState(D3DRS_SRCBLEND, f.source);
    d->SetRenderState(D3DRS_DESTBLEND, f.destination);
  }
  applied_blend_mode_ = mode;
}

// 1 is point, 2 linear, 3 anisotropic; any other value leaves that filter as it was. An
// anisotropic mip filter also caps the anisotropy at 8, or at the device maximum when that is
// lower.
void RendImpD3D9::SetTextureFilter(int stage, int min_filter, int mag_filter, int mip_filter) {
  if (!device_valid_) return;
  auto filter = [](int value) -> DWORD {
    return value == 1 ? D3DTEXF_POINT : value == 2 ? D3DTEXF_LINEAR : value == 3 ? D3DTEXF_ANISOTROPIC : D3DTEXF_NONE;
  };
  DWORD s = static_cast<DWORD>(stage);
  if (min_filter >= 1 && min_filter <= 3) device_->SetSamplerState(s, D3DSAMP_MINFILTER, filter(min_filter));
  if (mag_filter >= 1 && mag_filter <= 3) device_->SetSamplerState(s, D3DSAMP_MAGFILTER, filter(mag_filter));
  if (mip_filter >= 1 && mip_filter <= 3) device_->SetSamplerState(s, D3DSAMP_MIPFILTER, filter(mip_filter));
  if (mip_filter == 3) device_->SetSamplerState(s, D3DSAMP_MAXANISOTROPY, caps_.MaxAnisotropy < 8 ? caps_.MaxAnisotropy : 8);
}

// 2 wraps, 3 mirrors and any other value clamps; all three axes are set on each call.
void RendImpD3D9::SetTextureAddressing(int stage, int u, int v, int w) {
  if (!device_valid_) return;
  auto mode = [](int value) -> DWORD {
    return value == 2 ? D3DTADDRESS_WRAP : value == 3 ? D3DTADDRESS_MIRROR : D3DTADDRESS_CLAMP;
  };
  DWORD s = static_cast<DWORD>(stage);
  device_->SetSamplerState(s, D3DSAMP_ADDRESSU, mode(u));
  device_->SetSamplerState(s, D3DSAMP_ADDRESSV, mode(v));
  device_->SetSamplerState(s, D3DSAMP_ADDRESSW, mode(w));
}

void RendImpD3D9::SetDepthTest(bool enabled) {
  if (device_valid_) device_->SetRenderState(D3DRS_ZENABLE, enabled ? D3DZB_TRUE : D3DZB_FALSE);
}

// Engine functions 0 to 7 become D3DCMP values 1 to 8 (NEVER up to ALWAYS), so 1 gives
// D3DCMP_LESS; any other value gives LESS as well.
void RendImpD3D9::SetDepthFunction(int function) {
  if (device_valid_)
    device_->SetRenderState(D3DRS_ZFUNC, function >= 0 && function <= 7 ? static_cast<DWORD>(function + 1) : static_cast<DWORD>(D3DCMP_LESS));
}

void RendImpD3D9::SetDepthWrite(bool enabled) {
  if (device_valid_) device_->SetRenderState(D3DRS_ZWRITEENABLE, enabled ? TRUE : FALSE);
}

// 0xF enables writing of all four channels.
void RendImpD3D9::SetColorWrite(bool enabled) {
  if (device_valid_) device_->SetRenderState(D3DRS_COLORWRITEENABLE, enabled ? 0xF : 0);
}

void RendImpD3D9::SetCullMode(int mode) {
  if (device_valid_) device_->SetRenderState(D3DRS_CULLMODE, mode == 1 ? D3DCULL_CW : mode == 2 ? D3DCULL_CCW : D3DCULL_NONE);
}

// Only stages 0 to 7 are accepted. stage_textures_ records what was bound, so ApplyShaderState can
// read texture sizes and FreeBitmapTexture and Reset can clear the entries.
void RendImpD3D9::SetTexture(int stage, void* texture) {
  if (!device_valid_ || stage < 0 || stage >= 8) return;
  IDirect3DBaseTexture9* base = static_cast<IDirect3DTexture9*>(texture);
  device_->SetTexture(static_cast<DWORD>(stage), base);
  stage_textures_[stage] = base;
  if (stage == 0) {
    // Without a texture the fixed-function stage takes the vertex colour alone.
    DWORD op = base ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    device_->SetTextureStageState(0, D3DTSS_COLOROP, op);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
  }
}

// ---- buffers ---------------------------------------------------------------------------------

bool RendImpD3D9::CreateHardwareBuffer(BufferRecord* record) {
  // Index buffers take 16-bit indices; length, usage and pool come from the record.
  if (!device_valid_) return false;
  HRESULT result = record->index
                       ? device_->CreateIndexBuffer(record->length, record->usage, D3DFMT_INDEX16, record->pool,
                                                    &record->indices, nullptr)
                       : device_->CreateVertexBuffer(record->length, record->usage, 0, record->pool, &record->vertices,
                                                     nullptr);
  return SUCCEEDED(result);
}

// Copies the whole shadow copy under one lock, discarding the old contents of a dynamic buffer; a
// failed lock skips the copy without a report.
void RendImpD3D9::Upload(BufferRecord* record) {
  void* target = nullptr;
  DWORD flags = record->dynamic ? D3DLOCK_DISCARD : 0;
  if (record->index) {
    if (record->indices && SUCCEEDED(record->indices->Lock(0, record->length, &target, flags))) {
      memcpy(target, record->shadow, record->length);
      record->indices->Unlock();
    }
  } else if (record->vertices && SUCCEEDED(record->vertices->Lock(0, record->length, &target, flags))) {
    memcpy(target, record->shadow, record->length);
    record->vertices->Unlock();
  }
}

// Under hardware vertex processing buffers are write-only, dynamic ones in the default pool (lost
// on reset) and static ones managed, each with a zeroed shadow copy the caller writes into. Under
// software processing they are managed with no shadow. length is count times stride: 1000 vertices
// of 24 bytes take 24000.
RendImpD3D9::BufferRecord* RendImpD3D9::CreateRecord(bool index, int count, int stride, bool dynamic) {
  if (!device_valid_ || count <= 0) return nullptr;
  BufferRecord* record = new BufferRecord{};
  record->index = index;
  record->dynamic = dynamic;
  record->stride = stride;
  record->length = static_cast<UINT>(count * stride);
  if (hardware_vertex_processing_) {
    record->usage = D3DUSAGE_WRITEONLY | (dynamic ? D3DUSAGE_DYNAMIC : 0);
    record->pool = dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    record->shadow = static_cast<unsigned char*>(calloc(1, record->length));
  } else {
    record->usage = D3DUSAGE_SOFTWAREPROCESSING;
    record->pool = D3DPOOL_MANAGED;
  }
  if (!CreateHardwareBuffer(record) || (hardware_vertex_processing_ && !record->shadow)) {
    free(record->shadow);
    delete record;
    return nullptr;
  }
  buffers_.push_back(record);
  return record;
}

// Unbinds stream 0 or the index slot, whatever is bound there, before releasing, then removes the
// record from buffers_.
void RendImpD3D9::ReleaseRecord(BufferRecord* record) {
  if (!record) return;
  if (device_ && record->vertices) device_->SetStreamSource(0, nullptr, 0, 0);
  if (device_ && record->indices) device_->SetIndices(nullptr);
  Release(record->vertices);
  Release(record->indices);
  free(record->shadow);
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), record), buffers_.end());
  delete record;
}

// With a shadow the caller just gets the shadow copy, even while the device is lost, and the
// upload waits for the unlock. Without one the whole hardware buffer is locked, discarding for
// dynamic buffers.
void* RendImpD3D9::LockRecord(BufferRecord* record) {
  if (record->shadow) return record->lock = record->shadow;
  if (!device_valid_) return nullptr;
  void* data = nullptr;
  DWORD flags = record->dynamic ? D3DLOCK_DISCARD : 0;
  HRESULT result = record->index ? (record->indices ? record->indices->Lock(0, record->length, &data, flags) : E_FAIL)
                                 : (record->vertices ? record->vertices->Lock(0, record->length, &data, flags) : E_FAIL);
  return record->lock = SUCCEEDED(result) ? data : nullptr;
}

// The shadow is uploaded only while the device is valid; while it is lost the data stays in the
// shadow, from which Reset refills default-pool buffers.
void RendImpD3D9::UnlockRecord(BufferRecord* record) {
  record->lock = nullptr;
  if (record->shadow) {
    if (device_valid_) Upload(record);
  } else if (record->index ? record->indices != nullptr : record->vertices != nullptr) {
    if (record->index) record->indices->Unlock();
    else record->vertices->Unlock();
  }
}

// data exposes the shadow copy, null under software vertex processing, in which case writes go
// through a lock of the hardware buffer.
RenderVertexBuffer* RendImpD3D9::CreateVertexBuffer(int format, int count, bool dynamic) {
  BufferRecord* record = CreateRecord(false, count, OVI_VertexStride(format), dynamic);
  if (!record) return nullptr;
  RenderVertexBuffer* buffer = static_cast<RenderVertexBuffer*>(calloc(1, sizeof(RenderVertexBuffer)));
  buffer->format = format;
  buffer->count = count;
  buffer->one = 1;
  buffer->data = record->shadow;
  buffer->hardware = record;
  return buffer;
}

void RendImpD3D9::ReleaseVertexBuffer(RenderVertexBuffer* buffer) {
  if (!buffer) return;
  ReleaseRecord(static_cast<BufferRecord*>(buffer->hardware));
  free(buffer);
}

// Sets the buffer's locked flag and returns LockRecord's pointer; UnlockBuffer only acts on a
// flagged buffer, so a second unlock does not unlock the hardware buffer again.
template <typename Buffer>
void* RendImpD3D9::LockBuffer(Buffer* buffer) {
  BufferRecord* record = buffer ? static_cast<BufferRecord*>(buffer->hardware) : nullptr;
  if (!record) return nullptr;
  buffer->locked = true;
  return LockRecord(record);
}

template <typename Buffer>
void RendImpD3D9::UnlockBuffer(Buffer* buffer) {
  BufferRecord* record = buffer ? static_cast<BufferRecord*>(buffer->hardware) : nullptr;
  if (!record || !buffer->locked) return;
  buffer->locked = false;
  UnlockRecord(record);
}

void* RendImpD3D9::LockVertexBuffer(RenderVertexBuffer* buffer) { return LockBuffer(buffer); }
void RendImpD3D9::UnlockVertexBuffer(RenderVertexBuffer* buffer) { UnlockBuffer(buffer); }

// Index records use a stride of 2 bytes.
RenderIndexBuffer* RendImpD3D9::CreateIndexBuffer(int count, bool dynamic) {
  BufferRecord* record = CreateRecord(true, count, 2, dynamic);
  if (!record) return nullptr;
  RenderIndexBuffer* buffer = static_cast<RenderIndexBuffer*>(calloc(1, sizeof(RenderIndexBuffer)));
  buffer->count = count;
  buffer->data = reinterpret_cast<unsigned short*>(record->shadow);
  buffer->hardware = record;
  return buffer;
}

void RendImpD3D9::ReleaseIndexBuffer(RenderIndexBuffer* buffer) {
  if (!buffer) return;
  ReleaseRecord(static_cast<BufferRecord*>(buffer->hardware));
  free(buffer);
}

void* RendImpD3D9::LockIndexBuffer(RenderIndexBuffer* buffer) { return LockBuffer(buffer); }
void RendImpD3D9::UnlockIndexBuffer(RenderIndexBuffer* buffer) { UnlockBuffer(buffer); }

// ---- drawing ---------------------------------------------------------------------------------

// Each draw in its own begin/end scene pair, with the current shader's state applied.
void RendImpD3D9::DrawIndexed(D3DPRIMITIVETYPE type, RenderVertexBuffer* vertices, int vertex_count,
                              RenderIndexBuffer* indices, int primitives) {
  // Draws nothing while the device is lost or when a buffer has no hardware buffer, as after a
  // failed recreation. vertex_count is the range of vertices the indices may address, starting at
  // 0.
  if (!device_valid_ || !vertices || !indices || primitives <= 0) return;
  BufferRecord* v = static_cast<BufferRecord*>(vertices->hardware);
  BufferRecord* i = static_cast<BufferRecord*>(indices->hardware);
  if (!v || !i || !v->vertices || !i->indices) return;
  // Constants or fixed-function transforms must be current before the draw.
  ApplyShaderState(shader_);
  // Every draw binds the declaration it draws with: the shader's own or, for the fixed-function
  // pipeline, the one of the buffer's vertex format. The binding made when the shader was selected
  // is not enough: under Wine a shader drawn in frames that also draw the overlay's text got no
  // usable vertex input (nothing reached the screen) until its declaration was bound again at the
  // draw.
  IDirect3DVertexDeclaration9* declaration =
      shader_ ? static_cast<ShaderHardware*>(shader_->hardware)->declaration : Declaration(device_, vertices->format);
  device_->SetVertexDeclaration(declaration);
  device_->SetIndices(i->indices);
  device_->SetStreamSource(0, v->vertices, 0, static_cast<UINT>(v->stride));
  device_->BeginScene();
  device_->DrawIndexedPrimitive(type, 0, 0, static_cast<UINT>(vertex_count), 0, static_cast<UINT>(primitives));
  device_->EndScene();
}

void RendImpD3D9::DrawIndexedTriangles(RenderVertexBuffer* vertices, int vertex_count, RenderIndexBuffer* indices,
                                       int triangle_count) {
  DrawIndexed(D3DPT_TRIANGLELIST, vertices, vertex_count, indices, triangle_count);
}

void RendImpD3D9::DrawIndexedLines(RenderVertexBuffer* vertices, RenderIndexBuffer* indices, int line_count) {
  // Two vertices per line: 10 lines give a vertex range of 20 and 10 primitives.
  DrawIndexed(D3DPT_LINELIST, vertices, line_count * 2, indices, line_count);
}

void RendImpD3D9::DrawInstanced(RenderVertexBuffer* instances, int instance_count, RenderVertexBuffer* geometry,
                                int vertex_count, RenderIndexBuffer* indices, int triangle_count) {
  // Hardware instancing through stream frequencies: stream 0's geometry is drawn instance_count
  // times and stream 1 advances one record per instance. No declaration is bound here, so the one
  // bound last stays in effect.
  if (!device_valid_ || !instances || !geometry || !indices || instance_count <= 0) return;
  BufferRecord* in = static_cast<BufferRecord*>(instances->hardware);
  BufferRecord* g = static_cast<BufferRecord*>(geometry->hardware);
  BufferRecord* i = static_cast<BufferRecord*>(indices->hardware);
  if (!in || !g || !i || !in->vertices || !g->vertices || !i->indices) return;
  ApplyShaderState(shader_);
  device_->SetIndices(i->indices);
  device_->SetStreamSource(0, g->vertices, 0, static_cast<UINT>(g->stride));
  device_->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | static_cast<UINT>(instance_count));
  device_->SetStreamSource(1, in->vertices, 0, static_cast<UINT>(in->stride));
  device_->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
  device_->BeginScene();
  device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(vertex_count), 0,
                                static_cast<UINT>(triangle_count));
  device_->EndScene();
  // Frequencies go back to 1 so later plain draws are not instanced; stream 1 stays bound.
  device_->SetStreamSourceFreq(0, 1);
  device_->SetStreamSourceFreq(1, 1);
}
