// Plays through the service table with the real mixer over DirectSound, for
// check_sound_capture.py to hear in the captured output: a tone, two tones at once, a fade-out,
// music looping, silence after stop, a chained Ogg file streamed from its first link, a play list
// whose second entry has another rate (left out, so the first plays on at its own pitch), a
// countdown of delayed beeps (each heard once), and music paused through a re-initialisation of
// the sound (silent until resumed). Prints "mark <name> <from ms> <to ms>" for each part, in
// milliseconds since the mixer started.
// Built for the native desktop runtime (ORVEL_SDL_CAPTURE) it plays through SDL2 audio, whose
// disk driver writes the stream to a file that a re-opened device starts again: that build
// stops after the silence.
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/core_state.h"
#include "base/log.h"
#include "core/service_table.h"
#include "filesystem/file_api.h"
#include "filesystem/paths.h"
#include "os/ov_os.h"
#include "platform/ov_window.h"
#include "sound/sound_implementation.h"
#ifdef ORVEL_SDL_CAPTURE
#include "sound/brix/mixer.h"
#endif
#include "sound/sounds.h"
#include "tests/sound/ogg_writer.h"
#include "tests/sound/wav_writer.h"
#include "tests/support/engine_states.h"

namespace {

unsigned start;
int Now() { return static_cast<int>(OVOS_Milliseconds() - start); }

// Frames of 16 ms for ms milliseconds.
void RunFor(int ms) {
  int until = Now() + ms;
  while (Now() < until) {
    OVI_UpdateSound(0.016f);
    OVOS_Sleep(16);
  }
}

void Write(const char* name, const std::string& bytes) {
  FileHandle* file = OV_OpenFile(name, "wb");
  OV_WriteFile(bytes.data(), static_cast<int>(bytes.size()), file);
  OV_CloseFile(file);
}

void Mark(const char* name, int from, int to) { printf("mark %s %d %d\n", name, from, to); }

}  // namespace

int main() {
  StartEngine();
#ifdef ORVEL_SDL_CAPTURE
  OVI_BrixSetVoiceLayer(OVI_CreateSdlVoiceLayer());
#endif
  char folder[1024];
  OVOS_ExecutableFolder(folder, sizeof folder);
  OVFS_SetBaseFolder("res", folder);
  OVFS_Start();
  OV_AddSearchPath("res://", 0);
  // A second of each tone at half amplitude; the music is a quarter second of whole periods.
  Write("res://tone440.wav", MakeWav(Pcm16(Sine(440, 0.5, 44100, 44100))));
  Write("res://tone660.wav", MakeWav(Pcm16(Sine(660, 0.5, 22050, 22050)), {1, 22050, 16, 1, -1}));
  Write("res://beep.wav", MakeWav(Pcm16(Sine(440, 0.5, 44100, 44100 * 3 / 10))));
  Write("res://music.wav", MakeWav(Pcm16(Sine(320, 0.5, 44100, 44100 / 4))));
  // Two links of 1.6 s each, 440 Hz then 660 Hz: long enough to be streamed.
  std::string first = EncodeOgg(Sine(440, 0.5, 44100, 70560), 1, 44100, 1);
  std::string second = EncodeOgg(Sine(660, 0.5, 44100, 70560), 1, 44100, 2);
  Write("res://chain.ogg", first + second);
  Write("res://list.mpl", "tone440.wav\ntone660.wav\n");
  ProgramInterface program = {};
  UseProgram(&program);
  if (!OVI_CreateWindow("sound capture", 320, 200, true)) return 2;
  start = OVOS_Milliseconds();
  OVI_StartSound();
  if (strcmp(OVI_SoundImplementation()->GetName(), "Tarnwick Brix Mixer") != 0) {
    printf("no mixer: %s\n", OVI_SoundImplementation()->GetName());
    return 3;
  }
  const EngineServices* ov = &service_table;
  Sound* a = ov->OV_LoadSound("tone440");
  Sound* b = ov->OV_LoadSound("tone660");
  Sound* music = ov->OV_LoadSound("music");
  RunFor(300);
  int t = Now();
  ov->OV_PlaySound(a, 1, 0, 1);
  RunFor(1000);
  Mark("tone", t, Now());
  RunFor(300);
  t = Now();
  ov->OV_PlaySound(a, 1, 0, 1);
  ov->OV_PlaySound(b, 1, 0, 1);
  RunFor(1000);
  Mark("two", t, Now());
  RunFor(300);
  t = Now();
  int id = ov->OV_PlaySoundEx(a, 1, 0, 1, 1, 0);
  RunFor(200);
  ov->OV_FadeOutSound(id, 1.0f);
  int fade = Now();
  RunFor(1300);
  Mark("fade", fade, fade + 1000);
  t = Now();
  ov->OV_PlayMusic(music, 1.0f, 0.0f);
  RunFor(2000);
  Mark("music", t, Now());
  ov->OV_StopMusic(0.0f);
  RunFor(300);
  t = Now();
  RunFor(700);
  Mark("silence", t, Now());
#ifdef ORVEL_SDL_CAPTURE
  OVI_StopSound();
  OVI_DestroyWindow();
  fflush(stdout);
  return 0;
#endif
  Sound* chain = ov->OV_LoadSound("chain");
  Sound* list = ov->OV_LoadSound("list.mpl");
  RunFor(300);
  t = Now();
  ov->OV_PlaySound(chain, 1, 0, 1);
  RunFor(1600);
  Mark("chain-first", t, Now());
  t = Now();
  RunFor(1600);
  Mark("chain-second", t, Now());
  RunFor(300);
  t = Now();
  int list_id = ov->OV_PlaySound(list, 1, 0, 1);
  RunFor(2500);
  Mark("list", t, Now());
  ov->OV_StopSound(list_id);
  RunFor(300);
  // A countdown: one beep now and the same beep delayed by 1, 2 and 3 seconds. Each is heard
  // once, at its own level (a start repeated a frame later doubles the level of that beep).
  Sound* beep = ov->OV_LoadSound("beep");
  t = Now();
  ov->OV_PlaySound(beep, 1, 0, 1);
  for (int second = 1; second <= 3; ++second) ov->OV_PlaySoundEx(beep, 1, 0, 1, 0, static_cast<float>(second));
  RunFor(3800);
  Mark("countdown", t, Now());
  RunFor(300);
  // Music paused through a re-initialisation (full screen toggled from a pause menu) stays
  // silent, then resumes.
  ov->OV_PlayMusic(music, 1.0f, 0.0f);
  RunFor(500);
  ov->OV_PauseMusic(1);
  RunFor(100);
  OVI_ReinitializeSound();
  t = Now();
  RunFor(1000);
  Mark("paused", t, Now());
  ov->OV_PauseMusic(0);
  t = Now();
  RunFor(1000);
  Mark("resumed", t, Now());
  ov->OV_StopMusic(0.0f);
  RunFor(300);
  OVI_StopSound();
  OVI_DestroyWindow();
  fflush(stdout);
  return 0;
}
