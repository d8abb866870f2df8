/*
 * Points the renderer's slots of the engine's service table at the functions that implement them,
 * and hangs the buffer sub-table off the table. Each of the three transform pairs shares one
 * function, so a call through either slot of a pair reaches the same transform stack. Only the
 * colour setter is chosen at run time, from the vertex colour order of core.renderer, and the
 * matching order is recorded for the colour code at the same moment. If this runs before
 * core.renderer is set, the table gets the BGR setter and colour order 1.
 */
#include "render/render_slots.h"

#include "base/core_state.h"
#include "render/buffers.h"
#include "render/colour.h"
#include "render/draw_2d.h"
#include "render/drawing_state.h"
#include "render/renderer.h"
#include "render/targets.h"
#include "render/transforms.h"

void OVI_FillRenderSlots(EngineServices* table) {
  // 85-96: transforms; 88-90 are the same operations as 85-87
  table->OV_PushTransform = table->OV_PushTransform2 = OV_PushTransform;
  // The second slot of each pair gets the same function as the first, so pushes through one can be
  // popped through the other.
  table->OV_PopTransform = table->OV_PopTransform2 = OV_PopTransform;
  table->OV_GetTransform = table->OV_GetTransform2 = OV_GetTransform;
  table->OV_PushViewTransform = OV_PushViewTransform;
  table->OV_PopViewTransform = OV_PopViewTransform;
  table->OV_GetViewTransform = OV_GetViewTransform;
  table->OV_PushProjectionTransform = OV_PushProjectionTransform;
  table->OV_PopProjectionTransform = OV_PopProjectionTransform;
  table->OV_GetProjectionTransform = OV_GetProjectionTransform;
  // 107-124: clearing, scissor rectangles, render targets, drawing state and colour
  table->OV_Clear = OV_Clear;
  table->OV_SetScissorRectangle = OV_SetScissorRectangle;
  table->OV_ResetScissorRectangle = OV_ResetScissorRectangle;
  table->OV_PushScissorRectangle = OV_PushScissorRectangle;
  table->OV_PopScissorRectangle = OV_PopScissorRectangle;
  table->OV_PushRenderTarget = OV_PushRenderTarget;
  table->OV_PushRenderTargetWithDepth = OV_PushRenderTargetWithDepth;
  table->OV_PopRenderTarget = OV_PopRenderTarget;
  table->OV_GetRenderTarget = OV_GetRenderTarget;
  table->OV_SetBitmapRegion = OV_SetBitmapRegion;
  table->OV_SetBlendMode = OV_SetBlendMode;
  table->OV_GetBlendMode = OV_GetBlendMode;
  table->OV_SetTextureFilter = OV_SetTextureFilter;
  table->OV_GetTextureFilter = OV_GetTextureFilter;
  // Order 0 means red first. The OpenGL renderer reports 0, so it gets OV_SetColorRGB. The base
  // class returns 1, which also covers the headless renderer, and that choice, like a missing
  // renderer, gives OV_SetColorBGR.
  bool red_first = core.renderer && core.renderer->GetVertexColorOrder() == 0;
  table->OV_SetColor = red_first ? OV_SetColorRGB : OV_SetColorBGR;
  // The recorded order is made from the same flag as the setter, so the packing the setter uses
  // and the order the colour code is told about cannot disagree.
  OVI_SetColourOrder(red_first ? 0 : 1);
  table->OV_GetColor = OV_GetColor;
  table->OV_SetAlpha = OV_SetAlpha;
  table->OV_GetAlpha = OV_GetAlpha;
  // 128-137: drawing (the text slots between belong to the fonts)
  table->OV_DrawBitmap = OV_DrawBitmap;
  table->OV_DrawBitmapTransformed = OV_DrawBitmapTransformed;
  table->OV_DrawBitmapLine = OV_DrawBitmapLine;
  table->OV_DrawBitmapSection = OV_DrawBitmapSection;
  table->OV_DrawRectangle = OV_DrawRectangle;
  table->OV_DrawLine = OV_DrawLine;
  table->OV_DrawVertexLine = OV_DrawVertexLine;
  table->OV_DrawQuad = OV_DrawQuad;
  table->OV_DrawTriangles = OV_DrawTriangles;
  // 141-150: projection, depth and render states
  table->OV_SetProjectionParameters = OV_SetProjectionParameters;
  table->OV_Set2DDepth = OV_Set2DDepth;
  table->OV_Get2DDepth = OV_Get2DDepth;
  table->OV_ClearDepth = OV_ClearDepth;
  table->OV_SetRenderStateb = OV_SetRenderStateb;
  table->OV_GetRenderStateb = OV_GetRenderStateb;
  table->OV_SetRenderStatef = OV_SetRenderStatef;
  table->OV_GetRenderStatef = OV_GetRenderStatef;
  table->OV_SetRenderStatei = OV_SetRenderStatei;
  table->OV_GetRenderStatei = OV_GetRenderStatei;
  // 159: vertex and index buffers
  table->buffers = &buffer_services;
}
