#include "data/data_base.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "data/scrambled.h"
#include "data/xml_reader.h"

// Memory of one data base that is freed only with it: nodes, parameter lists, texts and whole
// documents. Blocks of at least 64 KB are handed out in order; nothing is freed alone.
class DataArena {
 public:
  DataArena() = default;
  DataArena(const DataArena&) = delete;
  DataArena& operator=(const DataArena&) = delete;
  ~DataArena() {
    for (void* block : blocks_) free(block);
  }
  void* Allocate(size_t bytes) {
    bytes = (bytes + 7) & ~static_cast<size_t>(7);
    if (bytes > left_) {
      size_t size = bytes > kBlockSize / 4 ? bytes : kBlockSize;
      char* block = static_cast<char*>(malloc(size));
      if (!block) abort();
      blocks_.push_back(block);
      allocated_ += size;
      if (size != kBlockSize) return block;  // a large piece of its own; the current block goes on
      next_ = block;
      left_ = size;
    }
    void* piece = next_;
    next_ += bytes;
    left_ -= bytes;
    return piece;
  }
  const char* Copy(const char* text, size_t length) {
    char* copy = static_cast<char*>(Allocate(length + 1));
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
  }
  // Takes a malloc'd block (a loaded document) to free with the arena.
  void Keep(void* block) {
    if (block) blocks_.push_back(block);
  }

  size_t Allocated() const { return allocated_; }

 private:
  static const size_t kBlockSize = 64 * 1024;
  std::vector<void*> blocks_;
  size_t allocated_ = 0;
  char* next_ = nullptr;
  size_t left_ = 0;
};

void DataParameterList::Reserve(DataArena* arena, size_t count) {
  if (size_ + count <= capacity_) return;
  size_t capacity = size_ + count;
  DataParameter* items = static_cast<DataParameter*>(arena->Allocate(capacity * sizeof(DataParameter)));
  for (size_t i = 0; i < size_; ++i) items[i] = items_[i];
  items_ = items;
  capacity_ = static_cast<unsigned>(capacity);
}

void DataParameterList::Append(DataArena* arena, const DataParameter& parameter) {
  if (size_ == capacity_) Reserve(arena, size_ < 4 ? 4 : size_);
  items_[size_++] = parameter;
}

namespace {

const int kWarning = 1;
DataRenameFunction rename_function;
std::vector<std::unique_ptr<DataManager>> registry;
// Data bases whose load failed: out of the registry, kept until the process ends (a caller may
// still hold one), with whether the file could be opened at the time.
struct FailedLoad {
  std::unique_ptr<DataManager> data_base;
  bool file_found;
};
std::vector<FailedLoad> failed_loads;
// What reloads replaced: kept, since callers may hold nodes of it.
std::vector<std::unique_ptr<DataManager>> replaced_contents;
DataLoadObserver load_observer = nullptr;

// A registry load, with the observer told on either side.
bool ObservedLoad(DataManager* data_base, DataManager* into, const char* name) {
  if (load_observer) load_observer(data_base, true);
  bool loaded = into->Load(name);
  if (load_observer) load_observer(data_base, false);
  return loaded;
}

bool CanOpen(const EngineServices* services, const char* name) {
  if (!services || !services->OV_OpenFile || !name) return false;
  FileHandle* file = services->OV_OpenFile(name, "rb");
  if (!file) return false;
  services->OV_CloseFile(file);
  return true;
}

const char* Shown(const char* text) { return text ? text : "(null)"; }

bool EndsWithIgnoringCase(const char* text, const char* ending) {
  size_t length = strlen(text), tail = strlen(ending);
  if (length < tail) return false;
  for (size_t i = 0; i < tail; ++i)
    if (tolower(static_cast<unsigned char>(text[length - tail + i])) != ending[i]) return false;
  return true;
}

const char* CopyText(DataArena* arena, const char* text) { return text ? arena->Copy(text, strlen(text)) : nullptr; }

void SetIn(DataArena* arena, DataParameterList& list, const char* name, const char* value) {
  for (DataParameter& parameter : list) {
    if (!parameter.name.Is(name)) continue;
    if (value) parameter.value = DataText(CopyText(arena, value));
    return;
  }
  list.Append(arena, DataParameter{DataText(CopyText(arena, name)), DataText(CopyText(arena, value))});
}

// Sequential fields of a CSV file held whole in memory: ';' ends a field, a line feed ends a
// field and a line, a carriage return is dropped. Each field is rewritten where it stands and
// ended with a NUL (a field never grows, and its end byte is behind it).
class CsvFields {
 public:
  CsvFields(char* bytes, size_t size) : bytes_(bytes), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  // The field, cut to limit bytes; null when it is missing: at or after the end of the file, or
  // shorter than 2 bytes when the end of the file ends it.
  const char* Field(size_t limit) {
    if (AtEnd()) return nullptr;
    char* field = bytes_ + at_;
    size_t length = 0, kept = 0;
    for (;;) {
      if (AtEnd()) {
        if (length < 2) return nullptr;
        break;
      }
      char c = bytes_[at_++];
      if (c == ';' || c == '\n') break;
      if (c == '\r') continue;
      ++length;
      if (kept < limit) field[kept++] = c;
    }
    field[kept] = 0;
    return field;
  }

 private:
  char* bytes_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

const char* DataNode::GetParameter(const char* name) const {
  if (!name) return nullptr;
  for (const DataParameter& parameter : parameters)
    if (parameter.name.Is(name)) return parameter.value.c_str();
  return nullptr;
}

void DataNode::SetParameter(const char* name, const char* value) {
  if (!name) return;
  if (strcmp(name, "id") == 0 && value) id = DataText(CopyText(arena_, value));
  SetIn(arena_, parameters, name, value);
}

DataNode* DataArray::FindNode(const char* node_id) const {
  if (!node_id) return nullptr;
  for (const auto& node : nodes)
    if (node->id.Is(node_id)) return node;
  return nullptr;
}

DataNode* DataArray::NodeAt(int index) const {
  return index >= 0 && index < static_cast<int>(nodes.size()) ? nodes[static_cast<size_t>(index)] : nullptr;
}

int DataArray::IndexOfNode(const char* node_id) const {
  if (!node_id) return -1;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i]->id.Is(node_id)) return static_cast<int>(i);
  return -1;
}

const char* DataArray::GetNodeParameter(const char* node_id, const char* name) const {
  DataNode* node = FindNode(node_id);
  return node ? node->GetParameter(name) : nullptr;
}

DataNode* DataArray::AddNode() {
  nodes.push_back(new (arena_->Allocate(sizeof(DataNode))) DataNode(arena_));
  return nodes.back();
}

void DataArray::SetAttribute(const char* attribute, const char* value) {
  if (attribute) SetIn(arena_, attributes, attribute, value);
}

DataManager::DataManager(const EngineServices* services, const char* manager_name)
    : ov_(services), arena_(std::make_unique<DataArena>()) {
  SetName(manager_name);
}

DataManager::~DataManager() = default;

void DataManager::SetName(const char* text) {
  name_storage_ = text ? text : "";
  name = DataText(text ? name_storage_.c_str() : nullptr);
}

void DataManager::Fail(const char* format, ...) {
  arrays.clear();
  char text[2048];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (ov_ && ov_->OV_Report) ov_->OV_Report(kWarning, "%s", text);
}

DataArray* DataManager::FindArray(const char* id) const {
  for (const auto& array : arrays)
    if (array->id.Is(id)) return array.get();
  return nullptr;
}

DataArray* DataManager::AddArray(const char* id) {
  arrays.push_back(std::make_unique<DataArray>(arena_.get()));
  arrays.back()->id = DataText(CopyText(arena_.get(), id));
  return arrays.back().get();
}

const char* DataManager::GetParameter(const char* array_id, const char* node_id, const char* parameter) const {
  DataArray* array = FindArray(array_id);
  return array ? array->GetNodeParameter(node_id, parameter) : nullptr;
}

size_t DataManager::ArenaBytes() const { return arena_->Allocated(); }

void DataManager::SwapContent(DataManager& other) {
  arrays.swap(other.arrays);
  arena_.swap(other.arena_);
}

int DataManager::NodeCount() const {
  int count = 0;
  for (const auto& array : arrays) count += static_cast<int>(array->nodes.size());
  return count;
}

bool DataManager::Load(const char* file_name) {
  SetName(file_name ? file_name : "");
  const char* path = name.c_str();
  if (strlen(path) < 4) return false;
  if (EndsWithIgnoringCase(path, ".xml") || EndsWithIgnoringCase(path, ".dat")) {
    XmlReader reader(ov_);
    if (!reader.LoadFile(path)) {
      Fail("XML Array File '%s' not found!", path);
      return false;
    }
    bool loaded = LoadXml(reader, path);
    arena_->Keep(reader.TakeDocument());  // the loaded texts point into it
    return loaded;
  }
  if (EndsWithIgnoringCase(path, ".csv")) return LoadCsv(path);
  Fail("Unknown database file type '%s'.\nSupported formats are: .csv .xml", path);
  return false;
}

bool DataManager::LoadXmlFromMemory(const void* bytes, int length) {
  XmlReader reader(ov_);
  if (!reader.LoadMemory(bytes, length)) return false;
  bool loaded = LoadXml(reader, name.present ? name.c_str() : "FromMem");
  arena_->Keep(reader.TakeDocument());
  return loaded;
}

bool DataManager::LoadXml(XmlReader& reader, const char* file) {
  DataArena* arena = arena_.get();
  // Texts read in place stay in the document, which the data base keeps; others are copied.
  auto keep = [&reader, arena](const char* text) {
    return DataText(reader.InDocument(text) ? text : CopyText(arena, text));
  };
  auto is = [](const XmlBlock* block, const char* element) { return block->element && strcmp(block->element, element) == 0; };
  const XmlBlock* block = reader.Next();
  if (!block || !is(block, "root") || block->closing) {
    Fail("DataManager: XML database needs to be contained within 'root' block (not expecting '%s'). '%s' is invalid.",
         block ? Shown(block->element) : "(nothing)", file);
    return false;
  }
  int node_count = 0;
  for (;;) {
    block = reader.Next();
    if (!block) {
      Fail("DataManager: XML database needs to end with root block closing. '%s' is invalid.", file);
      return false;
    }
    if (is(block, "root") && block->closing) {
      if (reader.Next()) {
        Fail("DataManager: No blocks can exist after </root>. '%s' is invalid.", file);
        return false;
      }
      if (ov_ && ov_->OV_Log)
        ov_->OV_Log("%d Arrays loaded with total %d nodes.", static_cast<int>(arrays.size()), node_count);
      return true;
    }
    if (is(block, "array") && block->closing) continue;
    if (!is(block, "array")) {
      Fail("DataManager: root/array/node structure violated. '%s' is not 'array'. '%s' is invalid.",
           Shown(block->element), file);
      return false;
    }
    DataArray* array = AddArray(nullptr);
    for (int i = 0; i < block->attribute_count; ++i) {
      if (strcmp(block->names[i], "id") == 0) array->id = keep(block->values[i]);
      else array->SetAttribute(block->names[i], block->values[i]);
    }
    // The nodes of the array; `pending` is a block read after a node that the next pass handles.
    const XmlBlock* pending = nullptr;
    for (;;) {
      block = pending ? pending : reader.Next();
      pending = nullptr;
      if (!block) {
        Fail("DataManager: File '%s' ends unexpectedly. Not loaded.", file);
        return false;
      }
      if (!is(block, "array") && !is(block, "node")) {
        Fail("DataManager: in '%s' is expecting to find two types of elements inside root: 'array' and 'node'. '%s' is not one of them.",
             file, Shown(block->element));
        return false;
      }
      if (is(block, "array")) {
        if (block->closing) break;
        Fail("DataManager: in '%s' an 'array' starts inside another array. '%s' is invalid.", file, file);
        return false;
      }
      DataNode* node = array->AddNode();
      ++node_count;
      node->parameters.Reserve(arena, static_cast<size_t>(block->attribute_count) + !block->closing);  // and DATA
      for (int i = 0; i < block->attribute_count; ++i) {
        DataParameter parameter{keep(block->names[i]), keep(block->values[i])};
        if (strcmp(block->names[i], "id") == 0) node->id = parameter.value;
        node->parameters.Append(arena, parameter);
      }
      bool self_closing = block->closing;
      const char* node_id = node->id.present ? node->id.data : "(null)";
      const XmlBlock* next = reader.Next();
      if (!next) {
        Fail("DataManager: error parsing file '%s' after node #%d with id '%s'.", file, node_count, node_id);
        return false;
      }
      if (!next->element) {
        node->parameters.Append(arena, DataParameter{DataText("DATA"), keep(next->values[0])});
        reader.Next();  // the closing node, not examined
        continue;
      }
      bool closes_node = is(next, "node") && next->closing;
      if (!self_closing && !closes_node) {
        Fail("DataManager: error parsing file '%s' after node #%d with id '%s'. Basic root/array/node structure violated.",
             file, node_count, node_id);
        return false;
      }
      if (!(closes_node && next->attribute_count == 0)) pending = next;
    }
  }
}

bool DataManager::LoadCsv(const char* file) {
  FileHandle* handle = ov_ ? ov_->OV_OpenFile(file, "rb") : nullptr;
  if (!handle) {
    Fail("CSV Array File '%s' not found!", file);
    return false;
  }
  // The file is read whole; fields are cut in place (carriage returns dropped, a NUL after each)
  // and the data base keeps the bytes.
  size_t size = handle->size > 0 ? static_cast<size_t>(handle->size) : 0;
  char* bytes = static_cast<char*>(malloc(size + 1));
  int got = bytes && size > 0 ? ov_->OV_ReadFile(bytes, static_cast<int>(size), handle) : 0;
  ov_->OV_CloseFile(handle);
  if (!bytes) return false;
  size = got > 0 ? static_cast<size_t>(got) : 0;
  bytes[size] = 0;
  arena_->Keep(bytes);
  CsvFields reader(bytes, size);
  // The columns: the separators of the first line, one more when that line ends with a line feed.
  int columns = 0;
  const char* line_end = static_cast<const char*>(memchr(bytes, '\n', size));
  for (const char* c = bytes; c < (line_end ? line_end : bytes + size); ++c) columns += *c == ';';
  if (line_end) ++columns;
  std::vector<const char*> names(static_cast<size_t>(columns));
  for (const char*& column : names) {
    column = reader.Field(511);
    if (!column) column = "";
  }
  DataArray* array = AddArray(nullptr);
  DataArena* arena = arena_.get();
  // Without a column nothing would be read per row; such a file has no rows.
  while (columns > 0 && !reader.AtEnd()) {
    DataNode* node = array->AddNode();
    node->parameters.Reserve(arena, names.size());
    for (const char* column : names)
      node->parameters.Append(arena, DataParameter{DataText(column), DataText(reader.Field(4095))});
  }
  if (ov_->OV_Log) ov_->OV_Log("%d CSV Arrays loaded with total %d nodes.", 1, static_cast<int>(array->nodes.size()));
  return true;
}

namespace {

// An attribute value as the reader reads it back: it takes "\\" as one backslash (a lone one
// would swallow the next byte, or escape the closing quote), then "&quot;" as '"' and "&amp;" as
// '&'; inside the quotes every other byte stands for itself.
void AppendAttributeValue(std::string& out, const char* value) {
  for (const char* c = Shown(value); *c; ++c) {
    if (*c == '"') out += "&quot;";
    else if (*c == '&') out += "&amp;";
    else if (*c == '\\') out += "\\\\";
    else out += *c;
  }
}

// Node text is read back as it stands, but it cannot hold a tag's '<' or '>', or a '"' (which
// would open quotes that run past the closing tag).
bool FitsNodeText(const char* value) { return !strpbrk(Shown(value), "<>\""); }

}  // namespace

std::string DataManager::BuildXmlText() const {
  std::string out;
  out.reserve(16384);
  auto attribute = [&out](const DataText& name, const DataText& value) {
    out += Shown(name.c_str());
    out += "=\"";
    AppendAttributeValue(out, value.c_str());
    out += '"';
  };
  out += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
  out += "<root>\n";
  for (const auto& array : arrays) {
    out += "\n\t<array id=\"";
    AppendAttributeValue(out, array->id.c_str());
    out += '"';
    for (const DataParameter& parameter : array->attributes) {
      out += ' ';
      attribute(parameter.name, parameter.value);
    }
    out += ">\n";
    for (const auto& node : array->nodes) {
      bool long_node = node->parameters.size() > 5;
      const DataParameter* data = nullptr;
      out += "\t\t<node ";
      for (const DataParameter& parameter : node->parameters) {
        if (parameter.name.Is("DATA") && FitsNodeText(parameter.value.c_str())) {
          data = &parameter;
          continue;
        }
        attribute(parameter.name, parameter.value);
        out += ' ';
        if (long_node) out += "\n\t\t ";
      }
      if (data) {
        out += '>';
        out += Shown(data->value.c_str());
        out += "</node>\n";
      } else {
        out += "/>\n";
      }
      if (long_node) out += "\n";
    }
    out += "\t</array>\n";
  }
  out += "</root>\n";
  return out;
}

bool DataManager::Save(const char* path, bool scramble) const {
  if (!ov_ || !path) return false;
  std::string target = rename_function ? std::string(path) + ".tmp" : path;
  FileHandle* file = ov_->OV_OpenFile(target.c_str(), "wb");
  if (!file) {
    bool prefixed = strncmp(path, "res://", 6) == 0 || strncmp(path, "user://", 7) == 0;
    ov_->OV_Report(kWarning,
                   prefixed ? "Unable to open file '%s' for writing."
                            : "Unable to open file '%s' for writing. The filename needs to be absolute file system target such as res://data/file.xml.",
                   path);
    return false;
  }
  std::string text = BuildXmlText();
  const void* bytes = text.data();
  size_t length = text.size();
  unsigned char* wrapped = nullptr;
  if (scramble) {
    wrapped = OVD_Wrap(text.data(), text.size(), &length);
    bytes = wrapped;
  }
  bool written = bytes && ov_->OV_WriteFile(bytes, static_cast<int>(length), file) == static_cast<int>(length);
  free(wrapped);
  ov_->OV_CloseFile(file);
  if (!rename_function) return written;
  if (!written || !rename_function(target.c_str(), path)) {
    ov_->OV_DeleteFile(target.c_str());
    ov_->OV_Report(kWarning, "DataManager: Unable to write '%s'; the previous file is kept.", path);
    return false;
  }
  return true;
}

void OVD_SetRenameFunction(DataRenameFunction rename) { rename_function = rename; }

DataManager* OVD_GetEmptyDataBase(const EngineServices* services, const char* name) {
  DataText wanted(name);
  for (const auto& data_base : registry)
    if (data_base->name.Is(wanted.c_str())) return data_base.get();
  registry.push_back(std::make_unique<DataManager>(services, name));
  return registry.back().get();
}

DataManager* OVD_GetDataBase(const EngineServices* services, const char* name) {
  DataText wanted(name);
  for (const auto& data_base : registry)
    if (data_base->name.Is(wanted.c_str())) return data_base.get();
  // A file that could not be opened (not there yet, or its folder not yet searched) is read again
  // by the first request that finds it; until then the empty data base of the failed load answers
  // without a new report. A file that was there but could not be read stays failed until unloaded.
  for (auto failed = failed_loads.rbegin(); failed != failed_loads.rend(); ++failed) {
    if (!failed->data_base->name.Is(wanted.c_str())) continue;
    if (failed->file_found || !CanOpen(services, name)) return failed->data_base.get();
    break;
  }
  registry.push_back(std::make_unique<DataManager>(services, name));
  DataManager* data_base = registry.back().get();
  if (ObservedLoad(data_base, data_base, name)) return data_base;
  // The failed data base leaves the registry but stays allocated for whoever holds it.
  failed_loads.push_back(FailedLoad{std::move(registry.back()), CanOpen(services, name)});
  registry.pop_back();
  return data_base;
}

void OVD_UnloadDataBase(const char* name) {
  for (FailedLoad& failed : failed_loads)
    if (failed.data_base->name.Is(name)) failed.file_found = false;  // the next request reads the file again
  for (size_t i = 0; i < registry.size(); ++i) {
    if (!registry[i]->name.Is(name)) continue;
    registry.erase(registry.begin() + static_cast<long>(i));
    return;
  }
}

void OVD_SetLoadObserver(DataLoadObserver observer) { load_observer = observer; }

void OVD_VisitDataBases(void (*visit)(DataManager* data_base, void* context), void* context) {
  for (const auto& data_base : registry) visit(data_base.get(), context);
}

bool OVD_IsRegistered(const DataManager* data_base) {
  for (const auto& known : registry)
    if (known.get() == data_base) return true;
  return false;
}

bool OVD_ReloadDataBase(DataManager* data_base) {
  if (!OVD_IsRegistered(data_base) || !data_base->name.c_str()) return false;
  std::string name = data_base->name.c_str();
  auto fresh = std::make_unique<DataManager>(data_base->Services(), name.c_str());
  if (!ObservedLoad(data_base, fresh.get(), name.c_str())) return false;
  data_base->SwapContent(*fresh);
  replaced_contents.push_back(std::move(fresh));
  return true;
}
