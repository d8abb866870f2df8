/*
 * Points the service table's cursor slot and both web request slots at the platform's functions.
 */
#include "platform/platform_slots.h"

#include "platform/cursors.h"
#include "platform/http_client.h"

void OVI_FillPlatformSlots(EngineServices* table) {
  table->OV_SetCursor = OV_SetCursor;
  table->OV_WebRequest = OV_WebRequest;
  table->OV_WebRequestWithHeaders = OV_WebRequestWithHeaders;
}
