// The renderer's slots of the service table.
#pragma once

#include "orvel/orvel.h"

// Fills the transforms (85-96), clearing, scissor rectangles and render targets (107-115), the
// drawing state and colour (116-124), drawing (128-137 without text), projection and depth
// (141-144), render states (145-150) and the vertex and index buffers sub-table (159). Slot 121
// follows the vertex colour order of the renderer in core.renderer, when there is one.
void OVI_FillRenderSlots(EngineServices* table);
