// Reads shader description files into the translator's record.
#pragma once

#include "orvel/orvel.h"
#include "shadertool/description.h"

// Reads a description file through the file system of `services` ("file" sources relative to the
// description's folder). A reload drops the data base's cached copy first. On failure returns
// false with description->error set to the reader's text.
bool OVI_ReadShaderDescription(const EngineServices* services, const char* file_name, bool reload,
                               ShaderTool::Description* description);
// The same from a text in memory (the built-in default shader's description).
bool OVI_ReadShaderDescriptionText(const EngineServices* services, const char* name, const char* xml,
                                   ShaderTool::Description* description);
