// The online services' sub-tables of the service table (slots 151 to 157): each entry forwards
// to the implementation the modules resolved and, without one, does nothing and answers 0,
// false or null (the user-generated-content list counts as ready).
#pragma once

#include "orvel/orvel.h"

void OVS_FillSlots(EngineServices* table);

// The engine's own named functions for the services, asked before the platform's: the purchase
// names ("IAP_...") while a purchase implementation is available, and "GameCenter" (or
// "GAME_CENTER") commands while an achievement implementation is resolved. Null passes on.
const char* OVS_ServiceExtension(const char* function, const char* parameter);
