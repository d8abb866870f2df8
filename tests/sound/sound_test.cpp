// The sound API against a back end that records its calls: names, reference counts and
// hibernation, the file names tried, instance starts and their limits, delayed starts, fades and
// slides, the music channel, the disabled flag, and the back end's re-creation. Then the real
// mixer over memory voices behind the service table.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/core_state.h"
#include "core/service_table.h"
#include "sound/brix/memory_voices.h"
#include "sound/brix/mixer.h"
#include "sound/sound_implementation.h"
#include "sound/sounds.h"
#include "tests/sound/wav_writer.h"
#include "tests/support/file_system_fixture.h"

namespace {

int now_ms;
int Clock() { return now_ms; }

// Loads the paths it is told exist (each a second long); a one-shot voice ends when its second
// has passed on the sound clock, a looping one plays until stopped.
class RecordingSound : public SoundImplementationNull {
 public:
  std::set<std::string> files;
  std::vector<std::string> tried, calls;
  std::set<int> playing;
  std::map<int, int> ends;  // voice -> sound clock ms at which a one-shot voice ends
  int next_voice = 1, initialized = 0, shutdowns = 0;
  float last_volume = -1, music_volume = -1;
  bool fail_initialize = false;

  bool Initialize(const SoundHost* host, const VideoParameters* video) override {
    SoundImplementationNull::Initialize(host, video);
    ++initialized;
    return !fail_initialize;
  }
  void Shutdown() override { ++shutdowns; }
  bool LoadSound(Sound* sound, const char* path) override {
    tried.push_back(path);
    if (!files.count(path)) return false;
    sound->sample = this;
    sound->duration = 1.0f;
    return true;
  }
  void UnloadSound(Sound* sound) override {
    if (sound->sample) calls.push_back(std::string("unload ") + sound->name);
    sound->sample = nullptr;
  }
  int PlaySound(Sound* sound, float volume, float, float, bool loop) override {
    calls.push_back(std::string("play ") + sound->name + (loop ? " loop" : ""));
    playing.insert(next_voice);
    if (!loop) ends[next_voice] = now_ms + static_cast<int>(sound->duration * 1000);
    last_volume = volume;
    return next_voice++;
  }
  void StopVoice(int voice) override {
    calls.push_back("stop " + std::to_string(voice));
    playing.erase(voice);
  }
  void SetVoiceVolume(int, float volume) override { last_volume = volume; }
  bool IsVoicePlaying(int voice) override {
    return playing.count(voice) != 0 && (!ends.count(voice) || now_ms < ends[voice]);
  }
  int Plays() const {
    int count = 0;
    for (const std::string& call : calls) count += call.rfind("play ", 0) == 0;
    return count;
  }
  void PlayMusic(Sound* music, float volume) override {
    calls.push_back(std::string("music ") + music->name);
    music_volume = volume;
  }
  void StopMusic() override { calls.push_back("stop music"); }
  void SetMusicVolume(float volume) override { music_volume = volume; }
};

RecordingSound* back_end;
ProgramInterface program;

class SoundApi : public FileSystemFixture {
 protected:
  RecordingSound recording;
  void SetUp() override {
    FileSystemFixture::SetUp();
    program = ProgramInterface();
    UseProgram(&program);
    core.print_reference_count_changes = true;
    now_ms = 10000;
    OVI_SetSoundClock(Clock);
    back_end = &recording;
    recording.files = {"sfx/shot.wav", "music/theme.ogg", "music/other.wav"};
    ASSERT_TRUE(OVI_UseSoundImplementation(&recording));
  }
  void TearDown() override {
    OVI_ResetSounds();
    OVI_SetSoundClock(nullptr);
    FileSystemFixture::TearDown();
  }
  // Frames of ms each, for a total of ms.
  void Frames(int ms, int step = 50) {
    for (int t = 0; t < ms; t += step) {
      now_ms += step;
      OVI_UpdateSound(step / 1000.0f);
    }
  }
};

TEST_F(SoundApi, SoundRecordLayout) {
  Sound* sound = OV_LoadSound("sfx/shot");
  ASSERT_NE(sound, nullptr);
  EXPECT_STREQ(sound->name, "sfx/shot");
  unsigned hash = 0;
  for (const char* p = "sfx/shot"; *p; ++p) hash = hash * 37 + static_cast<unsigned char>(*p);
  EXPECT_EQ(sound->hash, hash);
  EXPECT_EQ(sound->kind, 2);
  EXPECT_EQ(sound->index, 0);
  EXPECT_EQ(sound->reserved_32, -1);
  EXPECT_EQ(sound->load_state, 4);
  EXPECT_STREQ(sound->file, "sfx/shot.wav");
}

TEST_F(SoundApi, LoadingTwiceCountsAndReleasingTwiceHibernates) {
  Sound* first = OV_LoadSound("sfx/shot");
  EXPECT_EQ(OV_LoadSound("sfx/shot"), first);
  EXPECT_EQ(first->reference_count, 2);
  OV_ReleaseSound(first);
  OV_ReleaseSound(first);
  EXPECT_EQ(first->reference_count, 0);
  EXPECT_EQ(first->load_state, 0);
  EXPECT_EQ(first->sample, nullptr);
  EXPECT_STREQ(first->name, "sfx/shot");  // the record stays
  EXPECT_EQ(Logged("Hibernating sound 'sfx/shot'.."), 1);
  recording.tried.clear();
  EXPECT_EQ(OV_LoadSound("sfx/shot"), first);
  EXPECT_EQ(first->reference_count, 1);
  EXPECT_EQ(recording.tried, std::vector<std::string>{"sfx/shot.wav"});  // loaded again
  OV_ReleaseSound(first);
  OV_ReleaseSound(first);
  EXPECT_EQ(first->reference_count, 0);
  EXPECT_EQ(Logged("[POPUP] Sound 'sfx/shot' reference count less than zero."), 1);
}

TEST_F(SoundApi, GetSoundCountsOnceAndFindOnlyNeverCreates) {
  EXPECT_EQ(OV_GetSoundEx("sfx/shot", OV_SOUND_FIND_ONLY), nullptr);
  EXPECT_EQ(OVI_SoundSlotsUsed(), 0);
  Sound* sound = OV_GetSound("sfx/shot");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(OV_GetSound("sfx/shot"), sound);
  EXPECT_EQ(sound->reference_count, 1);
  EXPECT_EQ(OV_GetSoundEx("sfx/shot", OV_SOUND_FIND_ONLY), sound);
  OV_LoadSound("sfx/shot");
  EXPECT_EQ(sound->reference_count, 2);
  Sound* lazy = OV_GetSoundEx("sfx/later", OV_SOUND_CREATE_ONLY);
  EXPECT_EQ(lazy->load_state, 0);
  EXPECT_EQ(recording.tried.size(), 1u);  // only sfx/shot was tried
}

TEST_F(SoundApi, FileNamesAreTriedInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> tried;
    const char* file;
  } cases[] = {
      {"music/theme", {"music/theme.wav", "music/theme.ogg"}, "music/theme.ogg"},
      {"music/theme.ogg", {"music/theme.ogg"}, nullptr},
      {"music/game.mpl", {"music/game.mpl"}, nullptr},  // a play list is named with its extension
      {"missing", {"missing.wav", "missing.ogg", "missing.mp3"}, nullptr},
      {"!NONE", {}, nullptr},
  };
  for (const Case& c : cases) {
    recording.tried.clear();
    Sound* sound = OV_LoadSound(c.name);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(recording.tried, c.tried) << c.name;
    if (c.file) {
      EXPECT_STREQ(sound->file, c.file) << c.name;
    }
    EXPECT_EQ(sound->load_state, 4) << c.name;
  }
  EXPECT_EQ(Logged("[POPUP] Sound resource 'missing' not found."), 1);
  EXPECT_EQ(Logged("[POPUP] Sound name 'music/theme.ogg' has file extension."), 1);
  EXPECT_EQ(Logged("Sound name 'music/game.mpl' has file extension."), 0);
}

TEST_F(SoundApi, TheTableHoldsFiveHundredTwelveSounds) {
  for (int i = 0; i < SOUND_SLOTS; ++i) ASSERT_NE(OV_GetSoundEx(("s" + std::to_string(i)).c_str(), 0), nullptr);
  EXPECT_EQ(OV_GetSoundEx("one more", 0), nullptr);
  EXPECT_EQ(Logged("[POPUP]  ! Orvel out of free sounds."), 1);
}

TEST_F(SoundApi, StartsAreLimitedPerSound) {
  Sound* shot = OV_LoadSound("sfx/shot");
  EXPECT_NE(OV_PlaySound(shot, 1, 0, 1), 0);
  EXPECT_EQ(OV_PlaySound(shot, 1, 0, 1), 0);  // within 24 ms of the last start
  now_ms += 25;
  EXPECT_NE(OV_PlaySound(shot, 1, 0, 1), 0);
  for (int i = 2; i < SOUND_SAME_SOUND_LIMIT; ++i) {
    now_ms += 25;
    EXPECT_NE(OV_PlaySound(shot, 1, 0, 1), 0) << i;
  }
  now_ms += 25;
  EXPECT_EQ(OV_PlaySound(shot, 1, 0, 1), 0);  // a 21st live instance
  EXPECT_EQ(OV_PlaySound(OV_LoadSound("!NONE"), 1, 0, 1), 0);
  EXPECT_EQ(OV_PlaySound(nullptr, 1, 0, 1), 0);
}

TEST_F(SoundApi, DelayedStartsAreCutToFifteenSeconds) {
  Sound* shot = OV_LoadSound("sfx/shot");
  int id = OV_PlaySoundEx(shot, 1, 0, 1, 0, 20.0f);
  ASSERT_NE(id, 0);
  EXPECT_EQ(Logged("[POPUP] Trying to play sound 'sfx/shot' with too long delay 20.0s (warning triggers at 15s)"), 1);
  EXPECT_TRUE(OV_IsSoundPlaying(id));  // pending counts as playing
  Frames(14950);
  EXPECT_EQ(recording.calls.size(), 0u);
  Frames(100);
  EXPECT_EQ(recording.calls, std::vector<std::string>{"play sfx/shot"});
  EXPECT_EQ(OV_GetPlayingSound(id), shot);
  OV_StopSound(id);
  EXPECT_FALSE(OV_IsSoundPlaying(id));
}

// A countdown: one beep now and the same beep after 1, 2 and 3 s, each a second long, in 16 ms
// frames. Each pending beep starts once, when the one before has just ended and is purged, and
// each one stops through its own id.
TEST_F(SoundApi, EveryDelayedStartPlaysOnce) {
  Sound* beep = OV_LoadSound("sfx/shot");
  std::vector<int> ids = {OV_PlaySound(beep, 1, 0, 1)};
  for (int second = 1; second <= 3; ++second) ids.push_back(OV_PlaySoundEx(beep, 1, 0, 1, 0, static_cast<float>(second)));
  for (int id : ids) ASSERT_NE(id, 0);
  Frames(3500, 16);
  EXPECT_EQ(recording.Plays(), 4);
  for (int id : ids) OV_StopSound(id);
  EXPECT_EQ(OVI_ActiveSoundInstances(), 0);
  for (int voice : recording.playing) EXPECT_FALSE(recording.IsVoicePlaying(voice)) << "voice " << voice << " plays on";
}

TEST_F(SoundApi, SlidesAndFadesStepLinearlyAndEndOnTheTarget) {
  Sound* shot = OV_LoadSound("sfx/shot");
  struct Case {
    float from, to, seconds;
    std::vector<float> steps;  // the volume after each 250 ms frame
  } cases[] = {
      {1.0f, 0.5f, 1.0f, {0.875f, 0.75f, 0.625f, 0.5f}},
      {0.2f, 0.7f, 0.5f, {0.45f, 0.7f}},
      {0.9f, 0.3f, 0.7f, {0.6857143f, 0.4714286f, 0.3f}},
  };
  for (const Case& c : cases) {
    Frames(100);
    int id = OV_PlaySoundEx(shot, c.from, 0, 1, 1, 0);
    OV_SlideSoundVolume(id, c.to, c.seconds);
    for (float expected : c.steps) {
      Frames(250, 250);
      EXPECT_NEAR(recording.last_volume, expected, 1e-5) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(recording.last_volume, c.to);  // exactly
    OV_StopSound(id);
  }
  Frames(100);
  int id = OV_PlaySoundEx(shot, 1, 0, 1, 1, 0);
  OV_FadeOutSound(id, 0.5f);
  Frames(500, 250);
  EXPECT_FALSE(OV_IsSoundPlaying(id));
  EXPECT_EQ(recording.calls.back(), "stop " + std::to_string(recording.next_voice - 1));
}

TEST_F(SoundApi, MusicFadesOutBeforeTheNextStarts) {
  Sound* theme = OV_LoadSound("music/theme");
  Sound* other = OV_LoadSound("music/other");
  OV_PlayMusic(theme, 0.8f, 0.0f);
  EXPECT_EQ(OV_GetMusic(), theme);
  Frames(50);
  EXPECT_EQ(recording.calls, std::vector<std::string>{"music music/theme"});
  EXPECT_EQ(recording.music_volume, 0.8f);
  OV_PlayMusic(theme, 0.4f, 0.0f);  // the same music: only its volume slides, over 1 s
  Frames(500);
  EXPECT_NEAR(recording.music_volume, 0.6f, 1e-5);
  Frames(500);
  EXPECT_NEAR(recording.music_volume, 0.4f, 1e-5);
  OV_PlayMusic(other, 1.0f, 2.0f);
  EXPECT_EQ(OV_GetMusic(), other);
  Frames(950);
  EXPECT_EQ(recording.calls.size(), 1u);  // the old one is still fading out
  Frames(100, 100);
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"music music/theme", "stop music", "music music/other"}));
  EXPECT_EQ(recording.music_volume, 0.0f);  // fading in over 2 s
  Frames(1000);
  EXPECT_NEAR(recording.music_volume, 0.5f, 0.03f);
  OV_StopMusic(0.5f);
  EXPECT_EQ(OV_GetMusic(), nullptr);
  Frames(600);
  EXPECT_EQ(recording.calls.back(), "stop music");
}

TEST_F(SoundApi, DisabledSoundDoesNothingButCountRecords) {
  program.video.no_sound = 1;
  OVI_ReinitializeSound();
  Sound* shot = OV_LoadSound("sfx/shot");
  EXPECT_NE(shot, nullptr);
  EXPECT_EQ(OV_PlaySound(shot, 1, 0, 1), 0);
  OV_PlayMusic(shot, 1, 0);
  EXPECT_EQ(OV_GetMusic(), nullptr);
  EXPECT_STREQ(OVI_SoundImplementation()->GetName(), "SoundImp Null");
  EXPECT_EQ(Logged("Sounds disabled. Null Sound Implementation in use."), 1);
}

TEST_F(SoundApi, AVideoReinitialisationRemakesTheBackEndAndReloads) {
  Sound* shot = OV_LoadSound("sfx/shot");
  Sound* theme = OV_LoadSound("music/theme");
  OV_PlayMusic(theme, 1, 0);
  Frames(50);
  recording.calls.clear();
  recording.tried.clear();
  core.headless = true;  // no back end in a headless run: the null sound
  OVI_ReinitializeSound();
  EXPECT_EQ(recording.shutdowns, 1);
  EXPECT_EQ(shot->sample, nullptr);  // given back to the back end that made it
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"unload sfx/shot", "unload music/theme"}));
  EXPECT_STREQ(OVI_SoundImplementation()->GetName(), "SoundImp Null");
  EXPECT_EQ(Logged("No Sound Implementation available."), 1);
  recording.calls.clear();
  ASSERT_TRUE(OVI_UseSoundImplementation(&recording));
  EXPECT_EQ(shot->sample, &recording);  // loaded into the new back end
  EXPECT_EQ(recording.tried, (std::vector<std::string>{"sfx/shot.wav", "music/theme.wav", "music/theme.ogg"}));
}

// The real mixer behind the service table, over memory voices that move only when a test moves
// them; the program's calls go through the slots.
class MixerBehindTheTable : public SoundApi {
 protected:
  MemoryVoiceLayer layer{false};
  const EngineServices* ov = &service_table;
  void SetUp() override {
    SoundApi::SetUp();
    OVI_BrixSetVoiceLayer(&layer);
    OVI_BrixSetFeeder(false);
    OV_AddSearchPath("res://", 0);
    OVI_ReinitializeSound();
    ASSERT_STREQ(OVI_SoundImplementation()->GetName(), "Tarnwick Brix Mixer");
  }
  void TearDown() override {
    OVI_ResetSounds();
    OVI_BrixSetVoiceLayer(nullptr);
    OVI_BrixSetFeeder(true);
    SoundApi::TearDown();
  }
  // The voice buffers playing now (the keep-alive buffer, made last, left out).
  std::vector<MemoryVoiceBuffer*> Playing() {
    std::vector<MemoryVoiceBuffer*> buffers = layer.Buffers(), out;
    for (size_t i = 0; i + 1 < buffers.size(); ++i)
      if (buffers[i]->Read().playing) out.push_back(buffers[i]);
    return out;
  }
  // The device plays for ms while the frames and the feeder run every 25 ms.
  void Play(int ms) {
    for (int t = 0; t < ms; t += 25) {
      layer.Advance(25);
      now_ms += 25;
      OVI_UpdateSound(0.025f);
      OVI_BrixMixer()->update();
    }
  }
};

// A WAV from res:// plays at the volume, pan and pitch asked for.
TEST_F(MixerBehindTheTable, PlaysThroughTheServiceTable) {
  Write("res://sfx/beep.wav", MakeWav(Pcm16(Sine(1000, 0.5, 22050, 2205)), {1, 22050, 16, 1, -1}));
  Sound* beep = ov->OV_LoadSound("sfx/beep");
  ASSERT_NE(beep, nullptr);
  EXPECT_STREQ(beep->file, "sfx/beep.wav");
  EXPECT_NEAR(beep->duration, 0.1f, 1e-4);
  EXPECT_EQ(beep->data_size, 4410);
  ov->OV_SetSoundVolume(0.5f);
  int id = ov->OV_PlaySound(beep, 1.0f, -1.0f, 2.0f);
  ASSERT_NE(id, 0);
  std::vector<MemoryVoiceBuffer*> playing = Playing();
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_EQ(playing[0]->Channels(), 1);
  MemoryVoiceBuffer::Settings settings = playing[0]->Read();
  EXPECT_EQ(settings.attenuation, -1000);
  EXPECT_EQ(settings.pan, -10000);
  EXPECT_EQ(settings.frequency, 44100);
  ov->OV_StopSound(id);
  EXPECT_FALSE(playing[0]->Read().playing);

  // Music shorter than half a buffer loops from the first fill on, without a silent gap.
  ov->OV_SetSoundVolume(1.0f);
  ov->OV_PlayMusic(beep, 1.0f, 0.0f);
  Frames(50);
  ASSERT_EQ(Playing().size(), 1u);
  MemoryVoiceBuffer* music = Playing()[0];
  music->Record(true);
  for (int i = 0; i < 40; ++i) {
    music->Advance(25);
    OVI_BrixMixer()->update();
  }
  std::vector<unsigned char> heard = music->Heard();
  int longest = 0, quiet = 0;
  for (size_t i = 0; i + 1 < heard.size(); i += 2) {
    short sample = static_cast<short>(heard[i] | (heard[i + 1] << 8));
    quiet = (sample > -300 && sample < 300) ? quiet + 1 : 0;
    longest = quiet > longest ? quiet : longest;
  }
  EXPECT_GT(heard.size(), 40000u);
  EXPECT_LT(longest, 20);  // a sine's zero crossings, not a gap
}

// Music paused (a pause menu) stays paused through a video re-initialisation (full screen
// toggled from that menu), and then resumes, slides and stops as before.
TEST_F(MixerBehindTheTable, PausedMusicStaysPausedThroughAReinitialisation) {
  Write("res://music/loop.wav", MakeWav(Pcm16(Sine(441, 0.5, 44100, 44100))));
  Sound* music = ov->OV_LoadSound("music/loop");
  ov->OV_PlayMusic(music, 1.0f, 0.0f);
  Play(100);
  ASSERT_EQ(Playing().size(), 1u);
  ov->OV_PauseMusic(1);
  EXPECT_EQ(Playing().size(), 0u);
  OVI_ReinitializeSound();
  Play(100);
  EXPECT_EQ(Playing().size(), 0u) << "paused music plays again";
  EXPECT_EQ(ov->OV_GetMusic(), music);
  ov->OV_PauseMusic(0);
  ASSERT_EQ(Playing().size(), 1u);
  ov->OV_SlideMusicVolume(0.5f, 0.2f);
  Play(300);
  ASSERT_EQ(Playing().size(), 1u);
  EXPECT_EQ(Playing()[0]->Read().attenuation, -1000);
  ov->OV_StopMusic(0.2f);
  Play(300);
  EXPECT_EQ(Playing().size(), 0u);
  EXPECT_EQ(ov->OV_GetMusic(), nullptr);
}

}  // namespace

namespace {

// A second of one 16-bit value (so that each entry of a play list shows in what is heard).
std::string Level(short value, int channels = 1, int rate = 44100, int frames = 5000) {
  return MakeWav(Pcm16(std::vector<short>(static_cast<size_t>(frames) * channels, value)), {channels, rate, 16, 1, -1});
}

std::vector<std::string> EntryNames(const Sound* sound) {
  std::vector<std::string> names;
  const BrixSample* list = static_cast<const BrixSample*>(sound->sample);
  for (int i = 0; list && i < list->entry_count; ++i) names.push_back(list->entries[i]->name);
  return names;
}

// Play lists are read line by line: blank lines and lines starting with a space or a tab are
// skipped, a byte-order mark and trailing blanks are not part of a name, an entry that does not
// load is left out, and the first entry that loads sets the format that every later one must have.
TEST_F(MixerBehindTheTable, PlayListsTakeTheEntriesThatLoadAndShareAFormat) {
  Write("res://a.wav", Level(100));
  Write("res://b.wav", Level(200));
  Write("res://low.wav", Level(300, 1, 22050));
  Write("res://stereo.wav", Level(400, 2));
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> entries;  // empty: the list is not found
    const char* differs;               // the entry named by the format message, if any
  } cases[] = {
      {"skipped lines", "a.wav\r\n\r\n b.wav\n\tb.wav\nb.wav\n", {"a.wav", "b.wav"}, nullptr},
      {"another rate", "a.wav\nlow.wav\nb.wav", {"a.wav", "b.wav"}, "low.wav"},
      {"other channels", "a.wav\nstereo.wav\n", {"a.wav"}, "stereo.wav"},
      {"the rate of the first that loads", "missing.wav\nlow.wav\na.wav\n", {"low.wav"}, "a.wav"},
      {"a missing first line", "missing.wav\na.wav\nb.wav\n", {"a.wav", "b.wav"}, nullptr},
      {"byte-order mark and trailing blanks", "\xEF\xBB\xBF" "a.wav \nb.wav\t\r\n", {"a.wav", "b.wav"}, nullptr},
      {"nothing that loads", "missing.wav\n", {}, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "list" + std::to_string(n++) + ".mpl";
    Write("res://" + name, c.text);
    CapturedLog().clear();
    Sound* list = ov->OV_LoadSound(name.c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(EntryNames(list), c.entries) << c.what;
    EXPECT_EQ(Logged("Sound resource '" + name + "' not found.") > 0, c.entries.empty()) << c.what;
    EXPECT_EQ(Logged("differs from the first play list sample."), c.differs ? 1 : 0) << c.what;
    if (c.differs) {
      EXPECT_EQ(Logged(std::string("Sample format of '") + c.differs + "' differs from the first play list sample."), 1)
          << c.what;
    }
    if (!c.entries.empty() && list->sample) {
      EXPECT_EQ(static_cast<const BrixSample*>(list->sample)->rate, c.entries[0] == "low.wav" ? 22050 : 44100) << c.what;
    }
  }
}

TEST_F(MixerBehindTheTable, PlayListsHoldSixtyFourEntries) {
  std::string text;
  for (int i = 0; i < 70; ++i) {
    std::string name = "e" + std::to_string(i) + ".wav";
    Write("res://" + name, Level(static_cast<short>(i + 1)));
    text += name + "\n";
  }
  Write("res://long.mpl", text);
  Sound* list = ov->OV_LoadSound("long.mpl");
  std::vector<std::string> entries = EntryNames(list);
  ASSERT_EQ(entries.size(), 64u);
  EXPECT_EQ(entries.front(), "e0.wav");
  EXPECT_EQ(entries.back(), "e63.wav");
}

// A play list from its file plays its entries in turn at their own rate and starts again with
// the first.
TEST_F(MixerBehindTheTable, PlayListsPlayTheirEntriesInTurn) {
  for (short value : {100, 200, 300}) Write("res://low" + std::to_string(value) + ".wav", Level(value, 1, 22050));
  Write("res://turns.mpl", "low100.wav\nlow200.wav\nlow300.wav\n");
  Sound* list = ov->OV_LoadSound("turns.mpl");
  int id = ov->OV_PlaySound(list, 1, 0, 1);
  ASSERT_NE(id, 0);
  ASSERT_EQ(Playing().size(), 1u);
  MemoryVoiceBuffer* buffer = Playing()[0];
  EXPECT_EQ(buffer->Read().frequency, 22050);
  buffer->Record(true);
  Play(2000);
  EXPECT_TRUE(ov->OV_IsSoundPlaying(id));
  std::vector<unsigned char> bytes = buffer->Heard();
  std::vector<short> heard(bytes.size() / 2);
  memcpy(heard.data(), bytes.data(), heard.size() * 2);
  ASSERT_GT(heard.size(), 30000u);
  for (size_t i = 0; i < 30000; ++i) ASSERT_EQ(heard[i], 100 * (1 + (i / 5000) % 3)) << "frame " << i;
}

}  // namespace

namespace {

// Pan, pitch, volume, pause and looping of an instance reach its voice through the service
// table; a voice that stops looping ends after its sample.
TEST_F(MixerBehindTheTable, InstanceSettingsReachTheVoice) {
  Write("res://sfx/hum.wav", Level(1000, 1, 44100, 4410));  // 0.1 s
  Sound* hum = ov->OV_LoadSound("sfx/hum");
  int id = ov->OV_PlaySoundEx(hum, 1, 0, 1, 1, 0);
  ASSERT_EQ(Playing().size(), 1u);
  MemoryVoiceBuffer* voice = Playing()[0];
  ov->OV_SetSoundPan(id, 0.5f);
  ov->OV_SetSoundPitch(id, 0.5f);
  ov->OV_SetSoundInstanceVolume(id, 0.5f);
  MemoryVoiceBuffer::Settings settings = voice->Read();
  EXPECT_EQ(settings.pan, 5000);
  EXPECT_EQ(settings.frequency, 22050);
  EXPECT_EQ(settings.attenuation, -1000);
  ov->OV_PauseSound(id, 1);
  EXPECT_FALSE(voice->Read().playing);
  Play(500);
  EXPECT_TRUE(ov->OV_IsSoundPlaying(id));  // paused, not ended
  ov->OV_PauseSound(id, 0);
  EXPECT_TRUE(voice->Read().playing);
  Play(1000);
  EXPECT_TRUE(ov->OV_IsSoundPlaying(id));  // still looping
  ov->OV_SetSoundLooping(id, 0);
  Play(1000);  // the rest of the sample at half speed, then it ends
  EXPECT_FALSE(ov->OV_IsSoundPlaying(id));
  EXPECT_FALSE(voice->Read().playing);
}

// An .mp3 file is taken without data (a warning says so): the sound is found and plays nothing.
TEST_F(MixerBehindTheTable, Mp3FilesAreAcceptedWithoutData) {
  Write("res://sfx/old.mp3", "ID3 not really an mp3");
  Sound* old = ov->OV_LoadSound("sfx/old");
  ASSERT_NE(old, nullptr);
  EXPECT_STREQ(old->file, "sfx/old.mp3");
  EXPECT_EQ(old->sample, nullptr);
  EXPECT_EQ(old->duration, 0.0f);
  EXPECT_GT(Logged("SoundImplementation BRIX pretending it can load mp3."), 0);
  EXPECT_EQ(Logged("Sound resource 'sfx/old' not found."), 0);
  ov->OV_PlaySound(old, 1, 0, 1);
  EXPECT_EQ(Playing().size(), 0u);
}

// With reference counting off a release gives the sample back and frees the record's slot; the
// next load takes the slot again and loads the file again.
TEST_F(MixerBehindTheTable, ReleasingWithoutReferenceCountingFreesTheRecord) {
  core.reference_counting = false;
  Write("res://sfx/a.wav", Level(100));
  Write("res://sfx/b.wav", Level(200));
  Sound* a = ov->OV_LoadSound("sfx/a");
  Sound* b = ov->OV_LoadSound("sfx/b");
  ASSERT_NE(a->sample, nullptr);
  ov->OV_ReleaseSound(a);
  EXPECT_EQ(a->name, nullptr);
  EXPECT_EQ(a->sample, nullptr);
  EXPECT_EQ(a->data_size, 0);
  EXPECT_EQ(ov->OV_GetSoundEx("sfx/a", OV_SOUND_FIND_ONLY), nullptr);
  Sound* again = ov->OV_LoadSound("sfx/b2");  // a new name takes the free slot
  EXPECT_EQ(again, a);
  Sound* c = ov->OV_LoadSound("sfx/a");
  EXPECT_NE(c->sample, nullptr);
  EXPECT_EQ(OVI_SoundSlotsUsed(), 3);
  EXPECT_NE(ov->OV_PlaySound(c, 1, 0, 1), 0);
  ov->OV_ReleaseSound(b);
  ov->OV_ReleaseSound(c);  // its voice stops with its sample
  EXPECT_EQ(Playing().size(), 0u);
  core.reference_counting = true;
}

}  // namespace
