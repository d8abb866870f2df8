// The file API of the service table: opening and closing with bookkeeping, the per-file
// operations, search paths, directories and file listing.
#pragma once

#include "orvel/orvel.h"

#include <string>
#include <vector>

class DataManager;
class DataNode;
class ovFile;
class ovFileOpenerPak;

// The engine mutex "GET_PATH" guards the search paths, the manifests and the pak opener's
// directories, which the main thread changes while other threads open files.

// Fills the file system's slots of the service table: directories, search paths, files and file
// lists (slots 31-49).
void OVFS_FillSlots(EngineServices* table);

// The cache file an http:// URL is downloaded into: "cache://" and the URL with every byte other
// than a letter, a digit, '.', '-' or '_' turned into '_'.
std::string OVFS_HttpCacheName(const char* url);
// Writes a download whole into its cache file (through a temporary file of its own that is renamed
// when complete); false when it could not be written.
bool OVFS_SaveDownload(const char* cache_name, const void* data, int size);

// Creates and starts the openers (pak, plain file, HTTP); false when one does not start.
bool OVFS_Start();
void OVFS_Stop();
// Creates the user folder chain and cache://.
void OVFS_CreateUserFolders(const char* developer_name, const char* program_name);
ovFileOpenerPak* OVFS_PakOpener();
// A pak file changed on disk (hot reload): its directory is read again on the next open.
void OVFS_ForgetChangedArchive(const char* native_path);

// The files the program has open: the engine's own handles (a pak archive's directory and the
// archive handle behind each open entry) are not counted or named.
int OVFS_OpenFileCount();
// Enters an open file into the bookkeeping under a new handle (null when file is null) and warns,
// as OV_OpenFile does, when suspiciously many are open; name is the name it was asked for. The
// pak opener registers an entry's archive handle this way, as the engine's own, without opening
// the archive again.
FileHandle* OVFS_AddOpenFile(ovFile* file, const char* name, bool engine_own = false);
// OV_OpenFile for a handle the engine itself keeps open (closed with OV_CloseFile).
FileHandle* OVFS_OpenEngineFile(const char* name, const char* mode);
// The names of the files the program has open (the log's closing summary).
int OVFS_OpenFileNames(const char** names, int capacity);
// The first search path where a relative name opens for reading (or, without probe, could be
// created); the result stays valid for the next 31 calls. Null when none.
const char* OVFS_FindInSearchPaths(const char* name, bool probe);
void OVFS_ClearSearchPaths();  // and the manifests
// The manifests found beside search paths, as data bases, in the order they were added (main
// thread: the list is not copied).
const std::vector<DataManager*>& OVFS_Manifests();
// Loads a manifest data base unless it is known already or does not open.
void OVFS_AddManifest(const char* path);
// The node of a file name in the first array of a manifest, trying ".png", ".jpg", ".tga" and
// ".bms" after a name without extension; null when no manifest has it.
const DataNode* OVFS_FindInManifests(const char* name);

// Reads a whole file into *out. Returns -1 when it does not open; otherwise the number of bytes
// read, 0 when the file is empty, holds more than max_bytes or could not be read.
int OVFS_ReadWholeFile(const char* name, int max_bytes, std::vector<unsigned char>* out);

// Replaces the file `to` by `from` (both virtual paths with a folder behind their prefix).
bool OVFS_RenameFile(const char* from, const char* to);

ov_bool OV_CALL OV_CreateDirectory(const char* path);
ov_bool OV_CALL OV_RemoveDirectory(const char* path, ov_bool with_contents);
void OV_CALL OV_AddSearchPath(const char* path, ov_bool high_priority);
void OV_CALL OV_RemoveSearchPath(const char* path);
const char* OV_CALL OV_GetSearchPath(int index);
int OV_CALL OV_GetSearchPathCount(void);
ov_bool OV_CALL OV_DeleteFile(const char* path);
FileHandle* OV_CALL OV_OpenFile(const char* name, const char* mode);
int OV_CALL OV_CloseFile(FileHandle* file);
int OV_CALL OV_ReadFile(void* buffer, int byte_count, FileHandle* file);
int OV_CALL OV_WriteFile(const void* buffer, int byte_count, FileHandle* file);
int OV_CALL OV_FlushFile(FileHandle* file);
int OV_CALL OV_TellFile(FileHandle* file);
ov_bool OV_CALL OV_SeekFile(FileHandle* file, int offset, int origin);
unsigned char OV_CALL OV_ReadFileByte(FileHandle* file);
int OV_CALL OV_ReadFileElements(void* buffer, int element_size, int element_count, FileHandle* file);
int OV_CALL OV_WriteFileElements(const void* buffer, int element_size, int element_count, FileHandle* file);
FileList* OV_CALL OV_FindFiles(const char* directory, const char* patterns, ov_bool recursive);
void OV_CALL OV_FreeFileList(FileList* list);
