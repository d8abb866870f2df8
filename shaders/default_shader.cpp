/*
 * Supplies the built-in "default" shader: its description text and its code for an ESSL 1.00
 * target and a GLSL 1.20 target. The description declares position, color and texture coordinate
 * inputs, a world-view-projection matrix constant and one diffuse texture. The code transforms the
 * position by that matrix and multiplies the diffuse sample by the vertex color. Both targets
 * share one vertex body and one pixel body and differ only in the lines placed before them.
 * OVI_BuiltInShaderCode hands out the pair for a target.
 */
#include "shaders/default_shader.h"

#include "shadertool/description.h"

const char* const kDefaultShaderDescription =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>\t<array id=\"info\">\t\t<node id=\"version\" value=\"2\" />"
    "\t\t<node id=\"revision\" value=\"1\" />\t</array>\t<array id=\"vertex_input\">\t\t<node id=\"position\" "
    "semantic=\"POSITION\" />\t\t<node id=\"color\" semantic=\"COLOR\" />\t\t<node id=\"texture_coordinate\" "
    "semantic=\"TEXTURE_COORDINATE_0\" />\t</array>\t<array id=\"vertex_constants\">\t\t<node id=\"world_view_proj\" "
    "type=\"FLOAT4X4\" semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\" />\t</array>\t<array id=\"vertex_output\">    \t"
    "<node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\" />    \t<node id=\"color\" type=\"FLOAT4\" "
    "semantic=\"COLOR\" />    \t<node id=\"texture_coordinate\" type=\"FLOAT2\" semantic=\"TEXTURE_COORDINATE\" />\t"
    "</array>\t<array id=\"pixel_textures\">\t\t<node id=\"diffuse\" type=\"2D\" />\t</array>\t<array "
    "id=\"pixel_output\">\t\t<node id=\"color\" />\t</array></root>";

namespace {

// The uniform carries the name of the description's constant, and the inputs and the texture add
// "_in_" and "_tex_" before the description's ids.
#define VERTEX_BODY                                         \
  "attribute vec4 _in_position;\n"                          \
  "attribute vec4 _in_color;\n"                             \
  "attribute vec2 _in_texture_coordinate;\n"                \
  "uniform mat4 world_view_proj;\n"                         \
  "varying vec4 _vary_position;\n"                          \
  "varying vec4 _vary_color;\n"                             \
  "varying vec2 _vary_texture_coordinate;\n"                \
  "void main()\n"                                           \
  "{\n"                                                     \
  "\tgl_Position = world_view_proj * _in_position;\n"       \
  "\t_vary_color = _in_color;\n"                            \
  "\t_vary_texture_coordinate = _in_texture_coordinate;\n"  \
  "}\n"

#define PIXEL_BODY                                                               \
  "varying vec4 _vary_position;\n"                                               \
  "varying vec4 _vary_color;\n"                                                  \
  "varying vec2 _vary_texture_coordinate;\n"                                     \
  "uniform sampler2D _tex_diffuse;\n"                                            \
  "void main()\n"                                                                \
  "{\n"                                                                          \
  "\tvec4 diffuse_sample = texture2D(_tex_diffuse, _vary_texture_coordinate);\n" \
  "\tgl_FragColor = _vary_color * diffuse_sample;\n"                             \
  "}\n"

// ESSL 1.00 fragment shaders have no default float precision, so one is declared: high where
// fragments support it, medium otherwise.
const BuiltInShaderCode kEssl20 = {
    "#version 100\n" VERTEX_BODY,
    "#version 100\n"
    "#if defined(GL_FRAGMENT_PRECISION_HIGH)\n"
    "\tprecision highp float;\n"
    "#else\n"
    "\tprecision mediump float;\n"
    "#endif\n" PIXEL_BODY,
};

// GLSL 1.20 takes no precision statement, so the bodies follow the version line directly.
const BuiltInShaderCode kGlsl21 = {"#version 120\n" VERTEX_BODY, "#version 120\n" PIXEL_BODY};

}  // namespace

// The precompiled code of the console and Direct3D 11 targets is not part of this build: those
// targets have no built-in shader here.
const BuiltInShaderCode* OVI_BuiltInShaderCode(int target, int) {
  // The variant is ignored: each target has a single pair.
  switch (target) {
    case ShaderTool::TARGET_ESSL20: return &kEssl20;
    case ShaderTool::TARGET_GLSL21: return &kGlsl21;
    default: return nullptr;
  }
}
