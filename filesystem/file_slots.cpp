// The file system's slots of the service table.
#include "filesystem/file_api.h"

// Points the nineteen file-system slots of the service table at this library's functions of the
// same names: directory creation and removal, search paths, deletion, opening and closing, the
// per-file reads, writes, seeks, flushes and tells, and file listing. Callers of the table then
// reach these directly.
void OVFS_FillSlots(EngineServices* table) {
  table->OV_CreateDirectory = OV_CreateDirectory;
  table->OV_RemoveDirectory = OV_RemoveDirectory;
  table->OV_AddSearchPath = OV_AddSearchPath;
  table->OV_RemoveSearchPath = OV_RemoveSearchPath;
  table->OV_GetSearchPath = OV_GetSearchPath;
  table->OV_GetSearchPathCount = OV_GetSearchPathCount;
  table->OV_DeleteFile = OV_DeleteFile;
  table->OV_OpenFile = OV_OpenFile;
  table->OV_CloseFile = OV_CloseFile;
  table->OV_ReadFile = OV_ReadFile;
  table->OV_WriteFile = OV_WriteFile;
  table->OV_FlushFile = OV_FlushFile;
  table->OV_TellFile = OV_TellFile;
  table->OV_SeekFile = OV_SeekFile;
  table->OV_ReadFileByte = OV_ReadFileByte;
  table->OV_ReadFileElements = OV_ReadFileElements;
  table->OV_WriteFileElements = OV_WriteFileElements;
  table->OV_FindFiles = OV_FindFiles;
  table->OV_FreeFileList = OV_FreeFileList;
}
