// The renderers the runtime can draw with, as rows of a table: the first supported row is the
// default, "-headless" picks the renderer that draws nothing. A new back end is one row.
#pragma once

class RendererImplementation;

struct RendererBackEnd {
  const char* name;
  RendererImplementation* (*create)();  // the back end's one object, made on the first call
  bool (*is_supported)();
};

// The rows, in order of preference, ending with the headless renderer.
const RendererBackEnd* OVI_RendererBackEnds(int* count);
const RendererBackEnd* OVI_FindRendererBackEnd(const char* name);
// The renderer of the first supported row (the runtime's export ORVEL_RendImp_GetInterface).
RendererImplementation* OVI_DefaultRenderer();
// The renderer for the configured renderer implementation and the command line; null when the
// configured one needs a DirectX that is too old.
RendererImplementation* OVI_SelectRenderer();
