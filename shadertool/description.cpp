/*
 * Maps target bits to and from their names through one table, and picks a description's source for
 * a shader type and target, preferring a specific target set over the all-targets source.
 */
#include "shadertool/description.h"

#include <string.h>

namespace ShaderTool {

namespace {
struct TargetRow {
  int bit;
  const char* name;
};
const TargetRow kTargets[] = {
    {TARGET_ESSL20, "ESSL20"}, {TARGET_GLSL21, "GLSL21"}, {TARGET_HLSL9, "HLSL9"},
    {TARGET_HLSL11, "HLSL11"}, {TARGET_PSSL, "PSSL"},     {TARGET_CG, "CG"},
};

}  // namespace

const char* TargetName(int target) {
  for (const TargetRow& row : kTargets)
    if (row.bit == target) return row.name;
  return nullptr;
}

int TargetFromName(const char* name) {
  if (!name) return 0;
  for (const TargetRow& row : kTargets)
    if (strcmp(row.name, name) == 0) return row.bit;
  return 0;
}

const Source* ChooseSource(const Description& description, int type, int target) {
  for (const Source& source : description.sources)
    if (source.type == type && source.targets != TARGET_ALL && (source.targets & target)) return &source;
  for (const Source& source : description.sources)
    if (source.type == type && source.targets == TARGET_ALL) return &source;
  return nullptr;
}

}  // namespace ShaderTool
