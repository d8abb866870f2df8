// What the device is (the system information record of base/core_state.h) and the installed
// DirectX version.
#pragma once

struct SystemInformation;

// Platform 1 (WINDOWS) on a LARGE screen, device model "PC", the operating-system text, a unique
// id and the graphics adapter.
void OVI_CollectSystemInformation();

// Platform parts: the texts of the record, and the DirectX version as major x 65536 + minor x 256
// + letter (-1 where there is no DirectX to ask).
void OVI_ReadPlatformInformation(SystemInformation* information);
int OVI_ProbeDirectXVersion();
