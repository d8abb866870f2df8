// The record through which the renderer reaches the engine (render/renderer_host.h).
#pragma once

struct RendererHost;

// The engine's one host record, its window handle brought up to date: what renderer
// initialisation hands to RendererImplementation::Initialize.
const RendererHost* OVI_RendererHost();
