// The data base: named arrays of nodes of named text parameters, loaded from XML (root, array,
// node) or CSV files and written back as XML. Loaded data bases live in a process-wide registry
// under their file name. Files and reports go through the service table it is given, so the same
// code serves the runtime and extension modules. No lock: one thread at a time.
#pragma once

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "orvel/orvel.h"

class DataArena;

// A text that may be absent: a view of a NUL-terminated text that the data base keeps alive (in
// the loaded document or in the data base's arena).
struct DataText {
  bool present = false;
  const char* data = "";
  DataText() = default;
  DataText(const char* value) : present(value != nullptr), data(value ? value : "") {}  // NOLINT: a view
  const char* c_str() const { return present ? data : nullptr; }
  bool Is(const char* value) const { return value ? present && strcmp(data, value) == 0 : !present; }
  bool operator==(const DataText& other) const { return present == other.present && strcmp(data, other.data) == 0; }
};

struct DataParameter {
  DataText name;
  DataText value;
};

// The parameters of a node or the attributes of an array: a list in the data base's arena.
class DataParameterList {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const DataParameter& operator[](size_t i) const { return items_[i]; }
  DataParameter& operator[](size_t i) { return items_[i]; }
  const DataParameter* begin() const { return items_; }
  const DataParameter* end() const { return items_ + size_; }
  DataParameter* begin() { return items_; }
  DataParameter* end() { return items_ + size_; }
  // Room for count more without moving (the loader knows a node's attribute count).
  void Reserve(DataArena* arena, size_t count);
  void Append(DataArena* arena, const DataParameter& parameter);

 private:
  DataParameter* items_ = nullptr;
  unsigned size_ = 0, capacity_ = 0;
};

class DataNode {
 public:
  explicit DataNode(DataArena* arena) : arena_(arena) {}
  DataText id;
  DataParameterList parameters;
  const char* GetParameter(const char* name) const;
  void SetParameter(const char* name, const char* value);

 private:
  friend class DataManager;
  DataArena* arena_;
};

class DataArray {
 public:
  explicit DataArray(DataArena* arena) : arena_(arena) {}
  DataText id;
  DataParameterList attributes;
  std::vector<DataNode*> nodes;  // in the data base's arena
  DataNode* FindNode(const char* id) const;
  DataNode* NodeAt(int index) const;
  int IndexOfNode(const char* id) const;
  const char* GetNodeParameter(const char* node_id, const char* name) const;
  DataNode* AddNode();
  void SetAttribute(const char* name, const char* value);

 private:
  friend class DataManager;
  DataArena* arena_;
};

class DataManager {
 public:
  explicit DataManager(const EngineServices* services, const char* name = nullptr);
  ~DataManager();
  DataManager(const DataManager&) = delete;
  DataManager& operator=(const DataManager&) = delete;
  DataText name;
  std::vector<std::unique_ptr<DataArray>> arrays;

  bool Load(const char* file_name);
  bool LoadXmlFromMemory(const void* bytes, int length);
  DataArray* FindArray(const char* id) const;
  DataArray* AddArray(const char* id);
  const char* GetParameter(const char* array_id, const char* node_id, const char* name) const;
  std::string BuildXmlText() const;
  // Writes the XML text (scrambled when asked) to a temporary name beside the path and renames it
  // over the old file only when everything was written, so the old file survives any failure.
  bool Save(const char* path, bool scramble) const;
  int NodeCount() const;
  // Bytes the data base has taken for its nodes, lists and texts (loaded documents not counted);
  // what is removed stays taken until the data base is destroyed.
  size_t ArenaBytes() const;
  // Exchanges the arrays and the texts they point into with another data base (names stay).
  void SwapContent(DataManager& other);
  const EngineServices* Services() const { return ov_; }

 private:
  bool LoadXml(class XmlReader& reader, const char* file_name);
  bool LoadCsv(const char* file_name);
  void Fail(const char* format, ...);
  void SetName(const char* text);
  const EngineServices* ov_;
  std::string name_storage_;
  // Nodes, parameter lists, texts set after loading and the loaded documents themselves, which
  // the loaded texts point into. Freed with the data base.
  std::unique_ptr<DataArena> arena_;
};

// Replaces a file by another; the runtime sets one that resolves virtual paths (extension
// modules, which never save, leave it unset and saving writes in place).
typedef bool (*DataRenameFunction)(const char* from, const char* to);
void OVD_SetRenameFunction(DataRenameFunction rename);

// The registry. A load that fails is reported and answered with an empty data base that the
// registry does not keep: a file that could not be opened is read again by the first later
// request that can open it (until then the same empty data base answers, without a new report);
// a file that opened but could not be read is read again after an unload of its name.
DataManager* OVD_GetDataBase(const EngineServices* services, const char* name);
DataManager* OVD_GetEmptyDataBase(const EngineServices* services, const char* name);
void OVD_UnloadDataBase(const char* name);
// Called on either side of every load the registry makes (starting true, then false), on the
// loading thread: the runtime notes the files a data base reads, to reload it when they change.
typedef void (*DataLoadObserver)(DataManager* data_base, bool starting);
void OVD_SetLoadObserver(DataLoadObserver observer);
// Reads a data base of the registry again into the same record. False, the content unchanged,
// when it is not in the registry or its file does not load. The old content stays allocated until
// the process ends: callers may hold its nodes.
bool OVD_ReloadDataBase(DataManager* data_base);
// Calls visit for every data base the registry holds, in load order.
void OVD_VisitDataBases(void (*visit)(DataManager* data_base, void* context), void* context);
// True when the registry holds this record (the pointer is only compared).
bool OVD_IsRegistered(const DataManager* data_base);
