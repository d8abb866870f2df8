// orvel-shaderc: translates a shader description's sources for one target into the code files the
// engine looks for before translating (shaders/<TARGET>/<BASE>.vertex and .pixel).
//   orvel-shaderc --target NAME DESCRIPTION.xml [-o OUTDIR]
// The description is read with the engine's reader ("file" sources relative to its folder) and
// the sources are chosen for NAME as the engine chooses them. Every message goes to standard error
// on one line, "<description path>: <text>". Exit 0 on success (warnings allowed), 1 when reading
// or translating fails (and then nothing is written), 2 on a usage error.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "base/core_state.h"
#include "base/threads.h"
#include "core/lifecycle.h"
#include "core/service_table.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "os/ov_os.h"
#include "shaders/shader_description.h"
#include "shadertool/description.h"
#include "shadertool/translator.h"

namespace {

const char* const kTargets[] = {"ESSL20", "GLSL21", "HLSL9", "HLSL11", "PSSL"};

std::string shown_path;    // the description path as given, the prefix of every message
std::string shown_folder;  // its folder as given ("" or ending in '/'), for paths in messages

int Usage(const char* problem) {
  if (problem) fprintf(stderr, "orvel-shaderc: %s\n", problem);
  fprintf(stderr, "usage: orvel-shaderc --target NAME DESCRIPTION.xml [-o OUTDIR]\n"
                  "       NAME: ESSL20, GLSL21, HLSL9, HLSL11 or PSSL\n");
  return 2;
}

// One message per line, each after the description path; the engine's "res://" (the
// description's folder) is shown as the folder the path was given with.
void Print(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    for (size_t at; (at = line.find("res://")) != std::string::npos;) line.replace(at, 6, shown_folder);
    if (!line.empty()) fprintf(stderr, "%s: %s\n", shown_path.c_str(), line.c_str());
    start = end + 1;
  }
}

std::string Formatted(const char* format, va_list arguments) {
  char text[4096];
  vsnprintf(text, sizeof text, format, arguments);
  return text;
}

int OV_CALL ReportToStandardError(int, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print(Formatted(format, arguments));
  va_end(arguments);
  return 0;
}

int OV_CALL Quiet(const char*, ...) { return 0; }

bool WriteWhole(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
  return fclose(file) == 0 && ok;
}

// Creates the folder and the folders above it that are missing; false when it is not there after.
bool CreateFolders(const std::string& folder) {
  for (size_t at = folder.find_first_of("/\\", 1); at != std::string::npos; at = folder.find_first_of("/\\", at + 1))
    OVOS_CreateFolder(folder.substr(0, at).c_str());
  return folder.empty() || OVOS_CreateFolder(folder.c_str());
}

struct Arguments {
  std::string target, description, out = ".";
};

// 0 when the command line is usable, else the usage error's exit code.
int Parse(int argc, char** argv, Arguments* a) {
  bool have_target = false, have_description = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--target" || word == "-o") {
      if (i + 1 >= argc) return Usage((word + " needs a value").c_str());
      (word == "--target" ? a->target : a->out) = argv[++i];
      have_target |= word == "--target";
    } else if (word.size() > 1 && word[0] == '-') {
      return Usage(("unknown option " + word).c_str());
    } else if (have_description) {
      return Usage("one description at a time");
    } else {
      a->description = word;
      have_description = true;
    }
  }
  if (!have_description) return Usage("no description given");
  if (!have_target) return Usage("no --target given");
  for (const char* name : kTargets)
    if (a->target == name) return 0;
  return Usage(("unknown target " + a->target).c_str());
}

int Translate(const Arguments& a, const EngineServices* services, const char* engine_name) {
  ShaderTool::Description description;
  if (!OVI_ReadShaderDescription(services, engine_name, false, &description)) {
    Print(description.error);
    return 1;
  }
  int target = ShaderTool::TargetFromName(a.target.c_str());
  // Both sources are chosen before anything is translated.
  for (int type : {ShaderTool::SHADER_TYPE_VERTEX, ShaderTool::SHADER_TYPE_PIXEL}) {
    if (ShaderTool::ChooseSource(description, type, target)) continue;
    Print(std::string("No ") + (type == ShaderTool::SHADER_TYPE_VERTEX ? "vertex" : "pixel") +
          " shader was found for target " + a.target + ".");
    return 1;
  }
  ShaderTool::Translation vertex = ShaderTool::Translate(description, target, ShaderTool::SHADER_TYPE_VERTEX);
  Print(vertex.messages);
  if (!vertex.ok) return 1;
  ShaderTool::Translation pixel = ShaderTool::Translate(description, target, ShaderTool::SHADER_TYPE_PIXEL);
  Print(pixel.messages);
  if (!pixel.ok) return 1;
  std::string base = engine_name + 6;  // after "res://"
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  std::string folder = a.out;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  if (!CreateFolders(folder)) {
    Print("Unable to create the folder '" + a.out + "'.");
    return 1;
  }
  std::string out = a.out.empty() || a.out.back() == '/' || a.out.back() == '\\' ? a.out : a.out + "/";
  for (const auto& file : {std::make_pair(out + base + ".vertex", &vertex.code), std::make_pair(out + base + ".pixel", &pixel.code)}) {
    if (WriteWhole(file.first, *file.second)) continue;
    Print("Unable to write '" + file.first + "'.");
    remove((out + base + ".vertex").c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stderr), _O_BINARY);  // one "\n" per message line, as on other systems
#endif
  Arguments a;
  if (int code = Parse(argc, argv, &a)) return code;
  shown_path = a.description;
  std::string native = a.description;
  for (char& c : native)
    if (c == '\\') c = '/';
  size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : native.substr(0, slash);
  shown_folder = slash == std::string::npos ? "" : native.substr(0, slash + 1);
  // The description is the engine's res://<name>, with res:// its folder.
  std::string name = "res://" + (slash == std::string::npos ? native : native.substr(slash + 1));
  if (!OVFS_IsValidName(name.c_str())) {
    Print("The engine does not accept the file name '" + name.substr(6) + "' (letters, digits and _-.@() only).");
    return 1;
  }
  OVI_StartEngineState();
  OVFS_Start();
  OVFS_SetBaseFolder("res", folder.c_str());
  EngineServices services = service_table;
  services.OV_Report = ReportToStandardError;
  services.OV_LogLevel = ReportToStandardError;
  services.OV_Log = Quiet;
  int code = Translate(a, &services, name.c_str());
  OVFS_Stop();
  OVI_ReleaseThreadsAndMutexes();
  return code;
}
