// The shader cache: 128 shader records found by name, loaded from shader description files (code
// files per target first, else the translated sources), handed to the renderer, and fed their
// constants. Slot lookup takes the "GET_SHADER" mutex; everything else runs on the main thread.
#pragma once

#include "base/asset_watch.h"
#include "orvel/orvel.h"
#include "render/shader.h"

class RendererImplementation;

enum { SHADER_SLOTS = OV_MAX_SHADERS };

// The shaders sub-table (slot 158) and the drawing state's and renderer's hooks into the cache.
void OVI_FillShaderSlots(EngineServices* table);

// Found by name, or a new slot loaded from the description file of that name; null when all
// slots are taken. Names beginning with '!' get a slot but are never loaded.
Shader* OVI_GetShader(const char* name);
// Loads a shader again from its file (the data base's cached copy dropped).
bool OVI_ReloadShader(Shader* shader);
// Loads a shader again after its description or code files changed (hot reload): made in a
// record of its own first and moved into the slot when it loads and compiles, with the values of
// constants that kept their name and type; otherwise the shader stays as it was.
HotReloadResult OVI_HotReloadShader(Shader* shader, const char* name);
// Makes a loaded shader current; null or a shader without renderer data selects the built-in one.
void OVI_SetShader(Shader* shader);
// The current built-in shader (null when the renderer's target has none and it draws by itself).
Shader* OVI_DefaultShader();
// The constants that follow the transform stacks, brought up to date before a draw.
void OVI_ApplySemanticConstants(Shader* shader);
// How many matrix products the semantic constants have cost since the state reset: the products
// (view x world, projection x view x world, projection x view) are kept until a stack's top
// changes.
int OVI_TransformProductsComputed();
// How many slots have been named.
int OVI_ShaderSlotsUsed();

// Around the renderer's life: every shader's renderer data released at its shutdown; after its
// (re)initialisation the built-in shader made and every ".xml" shader loaded again.
void OVI_ReleaseShaderHardware();
void OVI_RestoreShaders();

// The built-in shader of a renderer's target (the base renderer's CreateDefaultShader).
Shader* OVI_CreateDefaultShader(RendererImplementation* renderer);

// Every slot emptied without calling the renderer (engine state reset).
void OVI_ResetShaders();

// Storage bytes of one element of a value type.
int OVI_ShaderTypeSize(int type);
