// The base's slots of the service table.
#include <stdlib.h>

#include "base/byte_buffer.h"
#include "base/console.h"
#include "base/events.h"
#include "base/log.h"
#include "base/service_table.h"
#include "base/threads.h"

namespace {

// Handed to the program through the service table so that memory it gets from OV_Alloc goes back
// through OV_Free to the same allocator.
void* OV_CALL OV_Alloc(unsigned int byte_count) { return malloc(byte_count); }
void OV_CALL OV_Free(void* memory) { free(memory); }

}  // namespace

// Assigns only the listed slots, leaving every other entry of the table as it was. The ranges in
// the comments give the slot positions each group fills.
void OVI_FillBaseSlots(EngineServices* table) {
  // 0-18: log, console, time, mutexes and threads
  table->OV_Log = OV_Log;
  table->OV_LogLevel = OV_LogLevel;
  table->OV_Report = OV_Report;
  table->OV_AddConsoleCommand = OV_AddConsoleCommand;
  table->OV_Sleep = OV_Sleep;
  table->OV_GetTime = OV_GetTime;
  table->OV_GetSystemTime = OV_GetSystemTime;
  table->OV_ConvertTime = OV_ConvertTime;
  table->OV_GetDate = OV_GetDate;
  table->OV_CreateMutex = OV_CreateMutex;
  table->OV_DestroyMutex = OV_DestroyMutex;
  table->OV_LockMutex = OV_LockMutex;
  table->OV_UnlockMutex = OV_UnlockMutex;
  table->OV_CreateThread = OV_CreateThread;
  table->OV_GetCurrentThreadId = OV_GetCurrentThreadId;
  table->OV_IsMainThread = OV_IsMainThread;
  table->OV_LockMainLoop = OV_LockMainLoop;
  table->OV_UnlockMainLoop = OV_UnlockMainLoop;
  table->OV_IsMainLoopLocked = OV_IsMainLoopLocked;
  // 52-61: byte buffers, memory, events, key states and analog values
  table->OV_CreateBuffer = OV_CreateBuffer;
  table->OV_FreeBuffer = OV_FreeBuffer;
  table->OV_Alloc = OV_Alloc;
  table->OV_Free = OV_Free;
  table->OV_PostEvent = OV_PostEvent;
  table->OV_InitEvent = OV_InitEvent;
  table->OV_GetKeyState = OV_GetKeyState;
  table->OV_SetKeyState = OV_SetKeyState;
  table->OV_GetAnalogValue = OV_GetAnalogValue;
  table->OV_SetAnalogValue = OV_SetAnalogValue;
}
