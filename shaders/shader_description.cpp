// Reading shader description files into the record the translator, the cache and orvel-shaderc
// share: the data base's arrays checked one by one, the sources' lines found in the raw text.
#include "shaders/shader_description.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "data/data_base.h"
#include "orvel/ov_constants.h"
#include "shadertool/lexer.h"

using namespace ShaderTool;

namespace {

struct NamedCode {
  const char* name;
  int code;
};

// The type words accepted for constants and outputs. A word missing from this table gives 0 from
// CodeOf, and the node is refused.
const NamedCode kValueTypes[] = {
    {"BOOL", OV_SHADER_BOOL},         {"FLOAT", OV_SHADER_FLOAT},         {"FLOAT2", OV_SHADER_FLOAT2},
    {"FLOAT3", OV_SHADER_FLOAT3},     {"FLOAT4", OV_SHADER_FLOAT4},       {"FLOAT2X2", OV_SHADER_FLOAT2X2},
    {"FLOAT3X3", OV_SHADER_FLOAT3X3}, {"FLOAT4X4", OV_SHADER_FLOAT4X4},   {"INT", OV_SHADER_INT},
};

// The semantic words a constant may carry. ReadConstants uses CONSTANT_SEMANTIC_NONE when the
// attribute is absent, and refuses a present word that is not listed here.
const NamedCode kConstantSemantics[] = {
    {"WORLD_TRANSFORM", CONSTANT_SEMANTIC_WORLD},
    {"WORLD_VIEW_TRANSFORM", CONSTANT_SEMANTIC_WORLD_VIEW},
    {"WORLD_VIEW_PROJECTION_TRANSFORM", CONSTANT_SEMANTIC_WORLD_VIEW_PROJECTION},
    {"VIEW_TRANSFORM", CONSTANT_SEMANTIC_VIEW},
    {"VIEW_PROJECTION_TRANSFORM", CONSTANT_SEMANTIC_VIEW_PROJECTION},
};

// The semantic words for vertex outputs. Unlike constants, an absent or unknown word is not
// refused: ReadOutputs falls back to the texture-coordinate semantic.
const NamedCode kOutputSemantics[] = {
    {"COLOR", OUTPUT_SEMANTIC_COLOR},
    {"POSITION", OUTPUT_SEMANTIC_POSITION},
    {"TEXTURE_COORDINATE", OUTPUT_SEMANTIC_TEXTURE_COORDINATE},
};

struct InputRow {
  const char* name;
  int bit;
  int type;
};
// Each input semantic has its own single bit and a fixed value type. The file's own type attribute
// is never read for vertex inputs.
const InputRow kInputs[] = {
    {"POSITION", 1, OV_SHADER_FLOAT4},         {"COLOR", 2, OV_SHADER_FLOAT4},    {"TEXTURE_COORDINATE_0", 4, OV_SHADER_FLOAT2},
    {"NORMAL", 8, OV_SHADER_FLOAT3},           {"TEXTURE_COORDINATE_1", 16, OV_SHADER_FLOAT2},
    {"TANGENT", 32, OV_SHADER_FLOAT3},         {"BITANGENT", 64, OV_SHADER_FLOAT3},
    {"4_BONE_INDICES", 128, OV_SHADER_INT4},   {"4_BONE_WEIGHTS", 256, OV_SHADER_FLOAT4},
};

// The code of a name in a table, 0 when it is not there (or absent).
template <size_t N>
int CodeOf(const NamedCode (&table)[N], const char* name) {
  // Both a null name and an unlisted name return 0, so callers test the result with `!`.
  if (!name) return 0;
  for (const NamedCode& row : table)
    if (strcmp(row.name, name) == 0) return row.code;
  return 0;
}

// A count attribute: absent is 1; anything but a whole number is 0 (and so refused).
int CountOf(const char* text) {
  if (!text) return 1;
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  // Examples: "3" gives 3. "3x" stops strtol at 'x' and gives 0. An empty string leaves end at
  // text and gives 0. "-2" passes here, but ReadConstants refuses it with its count < 1 test.
  if (end == text || *end || value > 0x7fffffff) return 0;
  return static_cast<int>(value);
}

// atoi turns a non-numeric value into 0, which then fails the version test.
int NumberOf(const char* text) { return text ? atoi(text) : 0; }

bool CheckVersion(const DataManager& data) {
  const DataArray* info = data.FindArray("info");
  if (!info) return false;
  // The two parts are tested separately, so version 3 with revision 0 is refused. A file without
  // an "info" array is refused too.
  return NumberOf(info->GetNodeParameter("version", "value")) >= 2 &&
         NumberOf(info->GetNodeParameter("revision", "value")) >= 1;
}

// Ids are written into the generated code and named in the shader's source: each must be a name
// the shading language can use (a letter, then letters, digits and underscores, at most one token
// long, not a keyword) and appear once in its list.
bool UsableId(const DataNode* node) {
  if (!node->id.present) return false;
  const std::string id = node->id.data;
  // Examples: "uv_0" passes, "0uv" fails on its first character, and "my-var" fails in the loop
  // below.
  if (id.empty() || id.size() > 64 || !isalpha(static_cast<unsigned char>(id[0]))) return false;
  for (char c : id)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return !IsLanguageKeyword(id);
}

bool UniqueIds(const DataArray* array) {
  std::set<std::string> seen;
  // Nodes without an id are skipped here. UsableId refuses them later, when each node is read.
  for (const DataNode* node : array->nodes)
    if (node->id.present && !seen.insert(node->id.data).second) return false;
  return true;
}

bool ReadInputs(const DataArray* array, Description* d) {
  // A missing array is valid and means the shader has no vertex inputs.
  if (!array) return true;
  if (!UniqueIds(array)) return false;
  for (const DataNode* node : array->nodes) {
    const char* semantic = node->GetParameter("semantic");
    const InputRow* found = nullptr;
    for (const InputRow& row : kInputs)
      if (semantic && strcmp(row.name, semantic) == 0) found = &row;
    // The id is checked only after the semantic lookup. An unknown or absent semantic leaves found
    // null and refuses the node.
    if (!UsableId(node) || !found) return false;
    d->vertex_inputs.push_back(VertexInput{node->id.data, found->bit, found->type});
  }
  return true;
}

// Used for both the vertex and the pixel constant lists, so both lists follow the same rules.
bool ReadConstants(const DataArray* array, std::vector<Constant>* constants) {
  if (!array) return true;
  if (!UniqueIds(array)) return false;
  for (const DataNode* node : array->nodes) {
    int type = CodeOf(kValueTypes, node->GetParameter("type"));
    int count = CountOf(node->GetParameter("count"));
    const char* semantic_name = node->GetParameter("semantic");
    int semantic = semantic_name ? CodeOf(kConstantSemantics, semantic_name) : CONSTANT_SEMANTIC_NONE;
    // The count < 1 test covers both the 0 that CountOf returns for bad text and negative numbers.
    if (!UsableId(node) || !type || count < 1 || !semantic) return false;
    constants->push_back(Constant{node->id.data, type, count, semantic});
  }
  return true;
}

bool ReadOutputs(const DataArray* array, Description* d) {
  if (!array) return true;
  if (!UniqueIds(array)) return false;
  bool position = false;
  for (const DataNode* node : array->nodes) {
    int type = CodeOf(kValueTypes, node->GetParameter("type"));
    int semantic = CodeOf(kOutputSemantics, node->GetParameter("semantic"));
    if (!semantic) semantic = OUTPUT_SEMANTIC_TEXTURE_COORDINATE;
    if (!UsableId(node) || !type) return false;
    // At most one output may have the position semantic. A second one fails the whole array.
    if (semantic == OUTPUT_SEMANTIC_POSITION) {
      if (position) return false;
      position = true;
    }
    int index = 0;
    // The index counts earlier outputs with the same semantic. For outputs of semantics texture
    // coordinate, color, texture coordinate, the indices are 0, 0, 1.
    for (const VertexOutput& earlier : d->vertex_outputs) index += earlier.semantic == semantic;
    d->vertex_outputs.push_back(VertexOutput{node->id.data, type, semantic, index});
  }
  return true;
}

bool ReadTextures(const DataArray* array, Description* d) {
  if (!array) return true;
  if (!UniqueIds(array)) return false;
  for (const DataNode* node : array->nodes) {
    const char* type = node->GetParameter("type");
    // Only the exact type "2D" is accepted. Any other type, or none, refuses the texture.
    if (!UsableId(node) || !type || strcmp(type, "2D") != 0) return false;
    d->pixel_textures.push_back(PixelTexture{node->id.data, OV_SHADER_TEXTURE_2D});
  }
  return true;
}

bool ReadPixelOutputs(const DataArray* array, Description* d) {
  // Pixel output is the one required array: if it is absent or has no nodes, parsing fails.
  if (!array || array->nodes.empty() || !UniqueIds(array)) return false;
  for (const DataNode* node : array->nodes) {
    if (!UsableId(node)) return false;
    d->pixel_outputs.push_back(node->id.data);
  }
  return true;
}

int LineAt(const char* text, const char* position) {
  int line = 1;
  // Lines count from 1, plus one for each newline before the position. The scan starts at the
  // beginning of the text on every call.
  for (const char* c = text; c < position; ++c) line += *c == '\n';
  return line;
}

// Whether the tag starting at `tag` (a '<') carries id="sources" (either quote) before its end.
bool IsSourcesArray(const char* tag) {
  const char* end = strchr(tag, '>');
  if (!end) return false;
  // The bound c + 12 <= end keeps the whole 12-character match inside this tag. The whitespace
  // test stops an attribute such as xid="sources" from matching.
  for (const char* c = tag; c + 12 <= end; ++c)
    if ((strncmp(c, "id=\"sources\"", 12) == 0 || strncmp(c, "id='sources'", 12) == 0) &&
        (c == tag || isspace(static_cast<unsigned char>(c[-1]))))
      return true;
  return false;
}

// The text with every XML comment blanked out (line breaks kept, so lines stay where they are).
// A "<!--" inside a CDATA section is code, not a comment.
std::string WithoutComments(const char* text) {
  std::string result(text);
  size_t at = 0;
  while (at < result.size()) {
    // A CDATA section is skipped whole, so comment markers inside shader code stay as they are. An
    // unterminated section runs to the end of the text.
    if (result.compare(at, 9, "<![CDATA[") == 0) {
      size_t end = result.find("]]>", at + 9);
      at = end == std::string::npos ? result.size() : end + 3;
    } else if (result.compare(at, 4, "<!--") == 0) {
      size_t end = result.find("-->", at + 4);
      end = end == std::string::npos ? result.size() : end + 3;
      // An unterminated comment is blanked to the end of the text. Newlines are kept so that
      // LineAt still counts the original lines.
      for (size_t i = at; i < end; ++i)
        if (result[i] != '\n') result[i] = ' ';
      at = end;
    } else {
      ++at;
    }
  }
  return result;
}

// The description-file line where each node of the "sources" array has its CDATA section (1 for
// a node without one), in node order: compiler messages count lines from there. Nodes and arrays
// inside comments are not the file's.
std::vector<int> SourceLines(const char* raw) {
  std::vector<int> lines;
  if (!raw) return lines;
  const std::string uncommented = WithoutComments(raw);
  const char* text = uncommented.c_str();
  const char* array = text;
  while ((array = strstr(array, "<array")) && !IsSourcesArray(array)) array += 6;
  if (!array) return lines;
  // This end is provisional. It is moved later when a CDATA section contains the text "</array".
  const char* array_end = strstr(array, "</array");
  const char* node = strstr(array, "<node");
  while (node && (!array_end || node < array_end)) {
    const char* after = strchr(node, '>');
    if (!after) break;
    int line = 1;
    // A self-closing node has no CDATA section, so its line stays 1.
    if (after[-1] != '/') {
      const char* node_end = strstr(after, "</node");
      const char* cdata = strstr(after, "<![CDATA[");
      // A CDATA section counts only when it comes before this node's closing tag. Otherwise it
      // belongs to a later node.
      if (cdata && (!node_end || cdata < node_end)) line = LineAt(text, cdata);
      if (node_end) after = node_end;
      // The CDATA text may hold anything, "</array" too: the array ends after this node.
      if (array_end && array_end < after) array_end = strstr(after, "</array");
    }
    // One entry is pushed per node found in the text. ReadSources matches entries to the data
    // base's nodes by position and uses 1 for any index past the end.
    lines.push_back(line);
    node = strstr(after, "<node");
  }
  return lines;
}

// Target names separated by commas; 0 when one is not known.
int ParseTargets(const char* list) {
  // When the target attribute is absent, the source applies to every target.
  if (!list) return TARGET_ALL;
  int targets = 0;
  const char* c = list;
  for (;;) {
    while (isspace(static_cast<unsigned char>(*c))) ++c;
    const char* start = c;
    while (*c && *c != ',') ++c;
    const char* end = c;
    while (end > start && isspace(static_cast<unsigned char>(end[-1]))) --end;
    // Each item is trimmed on both sides before lookup, so " a , b " looks up "a" and "b". One
    // unknown name makes the whole list 0.
    int bit = TargetFromName(std::string(start, end).c_str());
    if (!bit) return 0;
    targets |= bit;
    if (!*c) return targets;
    ++c;
  }
}

// Drops the leading lines that hold only whitespace, counting them.
std::string DropBlankLines(const char* text, int* dropped) {
  *dropped = 0;
  const char* line = text;
  for (;;) {
    const char* c = line;
    while (*c && *c != '\n' && isspace(static_cast<unsigned char>(*c))) ++c;
    // Example: "\n  \n  x" drops 2 lines and returns "  x". Since isspace skips '\r', CRLF blank
    // lines are dropped as well.
    if (*c != '\n') break;
    line = c + 1;
    ++*dropped;
  }
  return line;
}

bool ReadFileText(const EngineServices* services, const std::string& path, std::string* text) {
  if (!services || !services->OV_OpenFile) return false;
  FileHandle* file = services->OV_OpenFile(path.c_str(), "rb");
  if (!file) return false;
  // A negative size is treated as 0. An empty file reads nothing and still succeeds, because 0
  // bytes were expected.
  text->assign(static_cast<size_t>(file->size > 0 ? file->size : 0), '\0');
  int got = text->empty() ? 0 : services->OV_ReadFile(&(*text)[0], file->size, file);
  services->OV_CloseFile(file);
  // A short read counts as a failure even though the file opened.
  if (got != static_cast<int>(text->size())) return false;
  return true;
}

// Used only in error messages. Any type other than vertex reads as "pixel".
const char* TypeWord(int type) { return type == SHADER_TYPE_VERTEX ? "vertex" : "pixel"; }

bool ReadSources(const EngineServices* services, const DataArray* array, const char* raw, Description* d) {
  if (!array) return true;
  std::vector<int> lines = SourceLines(raw);
  for (size_t i = 0; i < array->nodes.size(); ++i) {
    const DataNode* node = array->nodes[i];
    const char* type_name = node->GetParameter("type");
    // The type must be exactly "pixel" or "vertex"; any other spelling gives 0 and an error.
    int type = !type_name ? 0 : strcmp(type_name, "pixel") == 0 ? SHADER_TYPE_PIXEL
                              : strcmp(type_name, "vertex") == 0 ? SHADER_TYPE_VERTEX : 0;
    int targets = ParseTargets(node->GetParameter("target"));
    if (!type || !targets) {
      d->error = "Source code is invalid";
      return false;
    }
    // The source's line is the line of its CDATA section in the description file. line_offset
    // starts at 0 and is set only for inline text.
    Source source{"", targets, type, i < lines.size() ? lines[i] : 1, 0};
    const char* file = node->GetParameter("file");
    const char* data = node->GetParameter("DATA");
    // A file attribute takes precedence over inline DATA. Its path is relative to the description
    // file's directory.
    if (file) {
      std::string path = d->directory + file;
      if (!ReadFileText(services, path, &source.text)) {
        d->error = "Failed to open or read source file '" + path + "'.\n";
        return false;
      }
    } else if (data) {
      // The leading blank lines are dropped, and their count is recorded so compiler line numbers
      // can be mapped back.
      source.text = DropBlankLines(data, &source.line_offset);
    } else {
      d->error = "Source code is invalid";
      return false;
    }
    for (const Source& earlier : d->sources) {
      if (earlier.type != type) continue;
      // Two sources of the same type that both target everything conflict. An earlier all-target
      // source followed by a specific one is accepted, because neither test fires.
      if (earlier.targets == TARGET_ALL && targets == TARGET_ALL) {
        d->error = std::string("Multiple ") + TypeWord(type) + " shader sources target all targets.\n";
        return false;
      }
      if (earlier.targets != TARGET_ALL && (earlier.targets & targets)) {
        d->error = std::string("The same target is specified in multiple ") + TypeWord(type) + " shader sources.\n";
        return false;
      }
    }
    d->sources.push_back(source);
  }
  int vertex = 0, pixel = 0;
  for (const Source& source : d->sources) (source.type == SHADER_TYPE_VERTEX ? vertex : pixel) |= source.targets;
  // Both shader types must cover the same targets unless one of them covers all. Example: vertex
  // for target a with pixel for a and b is refused. With no sources at all, both masks are 0 and
  // the check passes.
  if (vertex != pixel && vertex != TARGET_ALL && pixel != TARGET_ALL) {
    d->error = "Some targets do not have both vertex and pixel shader sources specified.\n";
    return false;
  }
  return true;
}

// The arrays in their order; the first failure sets the error text and stops.
bool Parse(const EngineServices* services, const DataManager& data, const char* raw, Description* d) {
  // Sets the error text and returns false, so each check below can fail in one line.
  auto fail = [d](const char* text) {
    d->error = text;
    return false;
  };
  // The arrays are checked in this order, and the first failure decides the message. ReadSources
  // writes its own, more detailed messages.
  if (!CheckVersion(data)) return fail("File is of invalid version");
  if (!ReadInputs(data.FindArray("vertex_input"), d)) return fail("Vertex input is invalid");
  if (!ReadConstants(data.FindArray("vertex_constants"), &d->vertex_constants)) return fail("Vertex constants are invalid");
  if (!ReadOutputs(data.FindArray("vertex_output"), d)) return fail("Vertex output is invalid");
  if (!ReadConstants(data.FindArray("pixel_constants"), &d->pixel_constants)) return fail("Pixel constants are invalid");
  if (!ReadTextures(data.FindArray("pixel_textures"), d)) return fail("Pixel textures are invalid");
  if (!ReadPixelOutputs(data.FindArray("pixel_output"), d)) return fail("Pixel output is invalid");
  return ReadSources(services, data.FindArray("sources"), raw, d);
}

// Resets the record, so nothing from an earlier parse carries over.
void Start(const char* file_name, Description* d) {
  *d = Description();
  d->file_name = file_name ? file_name : "";
  size_t slash = d->file_name.rfind('/');
  // The directory keeps its trailing slash, ready for appending a file name. A name with no slash
  // leaves the directory empty.
  if (slash != std::string::npos) d->directory = d->file_name.substr(0, slash + 1);
}

}  // namespace

bool OVI_ReadShaderDescription(const EngineServices* services, const char* file_name, bool reload, Description* description) {
  Start(file_name, description);
  // On reload, the cached data base is dropped so that the parse below reads the file again.
  if (reload) OVD_UnloadDataBase(description->file_name.c_str());
  // The raw text gives the sources' line numbers; a file that cannot be read is not kept in the
  // data base registry as an empty data base.
  std::string raw;
  if (!ReadFileText(services, description->file_name, &raw)) {
    OVD_UnloadDataBase(description->file_name.c_str());
    description->error = "File does not exist";
    return false;
  }
  // The data base and the raw text come from separate reads of the same file. Line numbers stay
  // right only while the two agree.
  DataManager* data = OVD_GetDataBase(services, description->file_name.c_str());
  return Parse(services, *data, raw.c_str(), description);
}

bool OVI_ReadShaderDescriptionText(const EngineServices* services, const char* name, const char* xml,
                                   Description* description) {
  Start(name, description);
  // This uses a data manager local to the call, outside the data base registry, so nothing is
  // cached. The directory still comes from the given name.
  DataManager data(services, name);
  // A null text and a parse failure are both reported as a missing file.
  if (!xml || !data.LoadXmlFromMemory(xml, static_cast<int>(strlen(xml)))) {
    description->error = "File does not exist";
    return false;
  }
  return Parse(services, data, xml, description);
}
