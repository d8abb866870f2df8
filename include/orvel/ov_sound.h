/* ORVEL binary interface: the sound record a program holds (OV_GetSound, OV_LoadSound). Its
   leading fields are shared with the program library; the engine owns the record and every
   pointer in it. This header compiles as C and as C++. */
#ifndef ORVEL_OV_SOUND_H
#define ORVEL_OV_SOUND_H

#include "ov_types.h"

/* Flags of OV_GetSoundEx. */
enum {
  OV_SOUND_CREATE_ONLY = 0, /* create the record without loading */
  OV_SOUND_LOAD = 4,        /* load the sample now */
  OV_SOUND_FIND_ONLY = 16   /* look the name up; never create or count */
};

/* One named sound; 48 bytes in the 32-bit build. */
struct Sound {
  char* name;                  /* as the program asked for it, normally without extension */
  unsigned int hash;           /* h = h * 37 + byte over the name, from 0 */
  int kind;                    /* always 2 (sound) */
  int index;                   /* slot in the engine's sound table */
  short reference_count;       /* 0..4096 */
  unsigned char load_state;    /* 4 = loaded (or tried), 0 = hibernating or never loaded */
  unsigned char reserved_19;   /* 0 */
  char* file;                  /* the file that loaded, with its extension; null when none */
  unsigned char flags;         /* bit 0: fetched once through OV_GetSoundEx */
  unsigned char reserved_25[3];/* 0 */
  float duration;              /* seconds */
  int reserved_32;             /* -1 */
  int last_start_time;         /* engine milliseconds of the last start; 0 = never */
  int data_size;               /* bytes of sample data the sound back end holds */
  void* sample;                /* the back end's sample object; null when unloaded */
};

#if OV_LAYOUT_32
#include <stddef.h>
OV_CHECK_LAYOUT(sizeof(Sound) == 48, "Sound is 48 bytes");
OV_CHECK_LAYOUT(offsetof(Sound, name) == 0 && offsetof(Sound, hash) == 4 && offsetof(Sound, kind) == 8 &&
                    offsetof(Sound, index) == 12 && offsetof(Sound, reference_count) == 16 &&
                    offsetof(Sound, load_state) == 18 && offsetof(Sound, reserved_19) == 19 &&
                    offsetof(Sound, file) == 20 && offsetof(Sound, flags) == 24 &&
                    offsetof(Sound, reserved_25) == 25 && offsetof(Sound, duration) == 28 &&
                    offsetof(Sound, reserved_32) == 32 && offsetof(Sound, last_start_time) == 36 &&
                    offsetof(Sound, data_size) == 40 && offsetof(Sound, sample) == 44,
                "Sound field offsets");
#endif

#endif
