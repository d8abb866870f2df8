/* ORVEL named values: the numbers a program passes to the engine service table or reads back
   from it. Key codes and key states, the words of each event kind, log levels and popups,
   bitmap cache modes and types, text flags, blend modes and render states, shader value types
   and targets, file and web arguments, online-service values, and the engine's fixed limits.
   The event kinds themselves are the OV_EVENT_* values of ov_program.h.
   This header compiles as C (C89 and later) and as C++. */
#ifndef ORVEL_OV_CONSTANTS_H
#define ORVEL_OV_CONSTANTS_H

/* ---- Limits ------------------------------------------------------------------------------ */

enum {
  OV_KEY_CODE_COUNT = 2048,         /* key codes 0..2047, each with a state word and a float */
  OV_MAX_BITMAPS = 2048,            /* bitmap records; the next one is "out of free bitmaps" */
  OV_MAX_SOUNDS = 512,              /* sound records */
  OV_MAX_FONTS = 32,                /* font records */
  OV_MAX_SHADERS = 128,             /* shader records; a named shader keeps its record for the run */
  OV_MAX_REFERENCE_COUNT = 4096,    /* bitmap and sound reference counts are capped here */
  OV_MAX_SOUND_INSTANCES = 256,     /* playing and delayed sounds at once */
  OV_MAX_SAME_SOUND_INSTANCES = 20, /* live instances of one sound */
  OV_MAX_SOUND_DELAY_SECONDS = 15,  /* longer OV_PlaySoundEx delays are cut to this */
  OV_TRANSFORM_STACK_SIZE = 32,     /* world, view and projection stacks, each */
  OV_SCISSOR_STACK_SIZE = 32,
  OV_MAX_TRIANGLE_VERTICES = 16384, /* per OV_DrawTriangles call; more draws nothing */
  OV_MAX_TRIANGLE_INDICES = 16384,
  OV_TEXTURE_STAGES = 4,
  OV_MAX_SHADER_TEXTURES = 4,       /* pixel textures of one shader */
  OV_MAX_VERTEX_INPUTS = 9,         /* vertex inputs of one shader */
  OV_TEXT_BUFFER_SIZE = 2048,       /* a formatted text to draw or measure, NUL included */
  OV_MAX_TEXT_LINES = 1023,         /* lines laid out per text (some paths take 1024) */
  OV_LOG_BUFFER_SIZE = 4096,        /* a formatted log or report text, NUL included */
  OV_MAX_GAMEPADS = 4,
  OV_MAX_POINTERS = 14,             /* pointer indices 0..13; pointer 0 is the mouse */
  OV_LEADERBOARD_CATEGORY_ID_MAX = 31, /* characters: a letter, then letters, digits and '_' */
  OV_LEADERBOARD_DATA_SIZE = 188    /* bytes of LeaderboardScore.data */
};

/* ---- Key codes ----------------------------------------------------------------------------
   One numbering for every input device. Keyboard keys are the Windows virtual-key codes of the
   key-down and key-up messages: the left and right variants of Shift, Control and Alt never
   occur. Keys pressed while Alt is held, Alt itself and F10 arrive as system keys: they set the
   key state but post no key event (Alt+Enter also toggles windowed and fullscreen). */

enum {
  OV_KEY_BACK = 8,
  OV_KEY_BACKSPACE = 8,
  OV_KEY_TAB = 9,
  OV_KEY_CLEAR = 12,
  OV_KEY_RETURN = 13,
  OV_KEY_ENTER = 13,
  OV_KEY_SHIFT = 16,
  OV_KEY_CONTROL = 17,
  OV_KEY_ALT = 18,
  OV_KEY_PAUSE = 19,
  OV_KEY_CAPS_LOCK = 20,
  OV_KEY_ESCAPE = 27,
  OV_KEY_SPACE = 32,
  OV_KEY_PAGEUP = 33,
  OV_KEY_PAGEDOWN = 34,
  OV_KEY_END = 35,
  OV_KEY_HOME = 36,
  OV_KEY_LEFT = 37,
  OV_KEY_UP = 38,
  OV_KEY_RIGHT = 39,
  OV_KEY_DOWN = 40,
  OV_KEY_SELECT = 41,
  OV_KEY_INSERT = 45,
  OV_KEY_DELETE = 46,
  OV_KEY_HELP = 47,
  /* Digits and letters are their upper-case character codes. */
  OV_KEY_0 = 48, OV_KEY_1 = 49, OV_KEY_2 = 50, OV_KEY_3 = 51, OV_KEY_4 = 52,
  OV_KEY_5 = 53, OV_KEY_6 = 54, OV_KEY_7 = 55, OV_KEY_8 = 56, OV_KEY_9 = 57,
  OV_KEY_A = 65, OV_KEY_B = 66, OV_KEY_C = 67, OV_KEY_D = 68, OV_KEY_E = 69, OV_KEY_F = 70,
  OV_KEY_G = 71, OV_KEY_H = 72, OV_KEY_I = 73, OV_KEY_J = 74, OV_KEY_K = 75, OV_KEY_L = 76,
  OV_KEY_M = 77, OV_KEY_N = 78, OV_KEY_O = 79, OV_KEY_P = 80, OV_KEY_Q = 81, OV_KEY_R = 82,
  OV_KEY_S = 83, OV_KEY_T = 84, OV_KEY_U = 85, OV_KEY_V = 86, OV_KEY_W = 87, OV_KEY_X = 88,
  OV_KEY_Y = 89, OV_KEY_Z = 90,
  OV_KEY_LEFT_WINDOWS = 91,
  OV_KEY_RIGHT_WINDOWS = 92,
  OV_KEY_APPLICATIONS = 93,
  OV_KEY_NUMPAD0 = 96, OV_KEY_NUMPAD1 = 97, OV_KEY_NUMPAD2 = 98, OV_KEY_NUMPAD3 = 99,
  OV_KEY_NUMPAD4 = 100, OV_KEY_NUMPAD5 = 101, OV_KEY_NUMPAD6 = 102, OV_KEY_NUMPAD7 = 103,
  OV_KEY_NUMPAD8 = 104, OV_KEY_NUMPAD9 = 105,
  OV_KEY_MULTIPLY = 106,
  OV_KEY_ADD = 107,
  OV_KEY_SEPARATOR = 108,
  OV_KEY_SUBTRACT = 109,
  OV_KEY_DECIMAL = 110,
  OV_KEY_DIVIDE = 111,
  OV_KEY_F1 = 112, OV_KEY_F2 = 113, OV_KEY_F3 = 114, OV_KEY_F4 = 115, OV_KEY_F5 = 116,
  OV_KEY_F6 = 117, OV_KEY_F7 = 118, OV_KEY_F8 = 119, OV_KEY_F9 = 120, OV_KEY_F10 = 121,
  OV_KEY_F11 = 122, OV_KEY_F12 = 123,
  OV_KEY_NUM_LOCK = 144,
  OV_KEY_SCROLL_LOCK = 145,
  /* Punctuation keys, by their place on a US keyboard. */
  OV_KEY_SEMICOLON = 186,
  OV_KEY_EQUALS = 187,
  OV_KEY_COMMA = 188,
  OV_KEY_MINUS = 189,
  OV_KEY_PERIOD = 190,
  OV_KEY_SLASH = 191,
  OV_KEY_GRAVE = 192,
  OV_KEY_LEFT_BRACKET = 219,
  OV_KEY_BACKSLASH = 220,
  OV_KEY_RIGHT_BRACKET = 221,
  OV_KEY_APOSTROPHE = 222
};

enum {
  OV_KEY_MENU = 300,               /* a device's menu button (the Alt key is OV_KEY_ALT) */
  /* Mouse. The states of X and Y hold pointer 0's position in program coordinates, the
     analog values the same as floats. */
  OV_KEY_MOUSE_X = 504,
  OV_KEY_MOUSE_Y = 505,
  OV_KEY_MOUSE_Z = 506,            /* named for configuration; not written on Windows */
  OV_KEY_MOUSE_WHEEL = 507,        /* state: running total of the wheel deltas */
  OV_KEY_MOUSE_DELTA_X = 508,      /* states written by the named function "ReadMouseDelta" */
  OV_KEY_MOUSE_DELTA_Y = 509,
  OV_KEY_MOUSE_BUTTON_LEFT = 510,  /* also "MOUSE_BUTTON_0" */
  OV_KEY_MOUSE_BUTTON_RIGHT = 511, /* also "MOUSE_BUTTON_1" */
  OV_KEY_MOUSE_BUTTON_MIDDLE = 512, /* also "MOUSE_BUTTON_2" */
  OV_KEY_MOUSE_BUTTON_3 = 513,     /* the two extra buttons */
  OV_KEY_MOUSE_BUTTON_4 = 514,
  OV_KEY_MOUSE_BUTTON_5 = 515,     /* 515..517 are named; no Windows mouse produces them */
  OV_KEY_MOUSE_BUTTON_6 = 516,
  OV_KEY_MOUSE_BUTTON_7 = 517,
  /* Pointer i (0..OV_MAX_POINTERS - 1): analog values x and y, states of its left and right
     buttons; see OV_KEY_POINTER_X() and the rest below. */
  OV_KEY_POINTER_X_BASE = 524,
  OV_KEY_POINTER_Y_BASE = 525,
  OV_KEY_POINTER_LEFT_BASE = 530,
  OV_KEY_POINTER_RIGHT_BASE = 531,
  OV_KEY_POINTER_STRIDE = 20,
  /* Gamepads: pad n (0..3) owns the 64 codes from 800 + 64 n; OV_GAMEPAD_* below are the
     offsets inside that block. */
  OV_KEY_GAMEPAD_BASE = 800,
  OV_KEY_GAMEPAD_STRIDE = 64,
  /* Analog values on devices that have them (never written on Windows). */
  OV_KEY_ACCELEROMETER_X = 1610,
  OV_KEY_ACCELEROMETER_Y = 1611,
  OV_KEY_ACCELEROMETER_Z = 1612,
  OV_KEY_VOLUME_UP = 1632,
  OV_KEY_VOLUME_DOWN = 1633,
  /* Resource memory estimates in bytes, as states; refreshed by the named function
     "RefreshMemUsageEstimates". */
  OV_KEY_MEMORY_SYSTEM = 2001,
  OV_KEY_MEMORY_GPU = 2002,
  OV_KEY_MEMORY_IMAGE = 2003,
  OV_KEY_MEMORY_SOUND = 2004,
  OV_KEY_MEMORY_TOTAL = 2005
};

#define OV_KEY_POINTER_X(i) (OV_KEY_POINTER_X_BASE + OV_KEY_POINTER_STRIDE * (i))
#define OV_KEY_POINTER_Y(i) (OV_KEY_POINTER_Y_BASE + OV_KEY_POINTER_STRIDE * (i))
#define OV_KEY_POINTER_LEFT(i) (OV_KEY_POINTER_LEFT_BASE + OV_KEY_POINTER_STRIDE * (i))
#define OV_KEY_POINTER_RIGHT(i) (OV_KEY_POINTER_RIGHT_BASE + OV_KEY_POINTER_STRIDE * (i))
#define OV_KEY_GAMEPAD(pad, control) (OV_KEY_GAMEPAD_BASE + OV_KEY_GAMEPAD_STRIDE * (pad) + (control))

/* Controls of a gamepad block. Triggers are analog 0..1 and count as pressed above 0.2; thumb
   axes are analog -1..1 (Y positive downward, a 0.2 dead zone) and count as pressed beyond 0.4;
   the rest are buttons. A pressed control posts key events with its code like a keyboard key.
   The motor speeds are analog values 0..1 that the program writes. */
enum {
  OV_GAMEPAD_CONNECTED = 0, /* state 1 while the pad is connected, else 0; no events */
  OV_GAMEPAD_LEFT_TRIGGER = 1,
  OV_GAMEPAD_RIGHT_TRIGGER = 2,
  OV_GAMEPAD_LEFT_THUMB_X = 4,
  OV_GAMEPAD_LEFT_THUMB_Y = 5,
  OV_GAMEPAD_RIGHT_THUMB_X = 6,
  OV_GAMEPAD_RIGHT_THUMB_Y = 7,
  OV_GAMEPAD_DPAD_UP = 10,
  OV_GAMEPAD_DPAD_DOWN = 11,
  OV_GAMEPAD_DPAD_LEFT = 12,
  OV_GAMEPAD_DPAD_RIGHT = 13,
  OV_GAMEPAD_BUTTON_START = 20,
  OV_GAMEPAD_BUTTON_BACK = 21,
  OV_GAMEPAD_BUTTON_LEFT_THUMB = 22,
  OV_GAMEPAD_BUTTON_RIGHT_THUMB = 23,
  OV_GAMEPAD_BUTTON_LEFT_SHOULDER = 24,
  OV_GAMEPAD_BUTTON_RIGHT_SHOULDER = 25,
  OV_GAMEPAD_BUTTON_A = 26,
  OV_GAMEPAD_BUTTON_B = 27,
  OV_GAMEPAD_BUTTON_X = 28,
  OV_GAMEPAD_BUTTON_Y = 29,
  OV_GAMEPAD_LEFT_MOTOR = 40,
  OV_GAMEPAD_RIGHT_MOTOR = 41
};

/* ---- Key states ---------------------------------------------------------------------------
   The state word of a key or button (OV_GetKeyState). A key event sets 3 on press and 0 on
   release; there is no released-this-frame value. For codes up to 255 (the keyboard) reading
   the state clears the new-press bit, so a press is seen once and a held key then reads 2.
   Codes above 255 (mouse and pointer buttons, gamepads) keep 3 for as long as they are held.
   Losing or gaining focus sets codes 0..254 to 0. */
enum {
  OV_KEY_STATE_UP = 0,
  OV_KEY_STATE_NEW_PRESS_BIT = 1, /* pressed and not read yet */
  OV_KEY_STATE_DOWN_BIT = 2,      /* down: test this bit for "is held" */
  OV_KEY_STATE_HELD = 2,          /* down, press already read */
  OV_KEY_STATE_PRESSED = 3        /* down and newly pressed */
};

/* ---- Event words --------------------------------------------------------------------------
   Indices into ProgramEvent.word[] (word[0] is the first word after the type), by event kind.
   Words that carry a text, a record or an array hold its 32-bit address; the engine owns it
   and frees it after the event callback returns. Word indices not listed are 0. */
enum {
  /* OV_EVENT_CHARACTER: the typed character (8-bit, the system's code page). */
  OV_WORD_CHARACTER = 0,
  /* OV_EVENT_KEY_PRESSED, OV_EVENT_KEY_RELEASED: the key code, and in the low byte of
     word[1] 1 for a real change (a new press, or the release of a key that was down), 0 for
     the auto-repeat of a held key. */
  OV_WORD_KEY_CODE = 0,
  OV_WORD_KEY_CHANGED = 1,
  /* OV_EVENT_POINTER_MOVED, OV_EVENT_POINTER_PRESSED, OV_EVENT_POINTER_RELEASED: pointer index
     in the low byte (0, the mouse, on Windows), position in program coordinates, button key
     code in the low 16 bits of word[3] (pressed and released only), the pointer's previous
     position, and the device kind. */
  OV_WORD_POINTER_INDEX = 0,
  OV_WORD_POINTER_X = 1,
  OV_WORD_POINTER_Y = 2,
  OV_WORD_POINTER_BUTTON = 3,
  OV_WORD_POINTER_PREVIOUS_X = 4,
  OV_WORD_POINTER_PREVIOUS_Y = 5,
  OV_WORD_POINTER_DEVICE = 6,
  /* OV_EVENT_WHEEL: pointer 0, position and device as above; the signed delta (120 per notch
     of a standard wheel) in the high 16 bits of word[3]. */
  OV_WORD_WHEEL_DELTA = 3,
  /* OV_EVENT_CONSOLE_LINE: the entered line (text). */
  OV_WORD_CONSOLE_LINE = 0,
  /* OV_EVENT_FOCUS_CHANGED: OV_FOCUS_GAINED or OV_FOCUS_LOST in the low byte. */
  OV_WORD_FOCUS = 0,
  /* OV_EVENT_VIDEO_REINIT: OV_REINIT_BEFORE or OV_REINIT_AFTER in the low byte. */
  OV_WORD_REINIT = 0,
  /* OV_EVENT_SCREEN_SIZE: width in the low 16 bits, height in the high 16 bits. */
  OV_WORD_SCREEN_SIZE = 0,
  /* OV_EVENT_REDRAW_RENDER_TARGET: the Bitmap to draw again. */
  OV_WORD_RENDER_TARGET = 0,
  /* OV_EVENT_CHECK_VIDEO_PARAMETERS: the EngineServices table and the program record's
     VideoParameters, which the program may change before the first video initialisation. */
  OV_WORD_SERVICES = 0,
  OV_WORD_VIDEO_PARAMETERS = 1,
  /* OV_EVENT_LOGIN, OV_EVENT_LEADERBOARD, OV_EVENT_PURCHASES_READY, OV_EVENT_ITEM_DATA,
     OV_EVENT_PURCHASE_RESULT, OV_EVENT_SOCIAL_LOGIN: OV_RESULT_*. */
  OV_WORD_RESULT = 0,
  /* OV_EVENT_LOGIN: success: the player's online id (text); failure: the reason (text). */
  OV_WORD_LOGIN_PLAYER_ID = 1,
  OV_WORD_LOGIN_ERROR = 2,
  /* OV_EVENT_LEADERBOARD: failure reason (text, failure only), category (text), entries in the
     category or in the filtered list, filter, first rank asked for, entries delivered, and the
     array of that many LeaderboardScore records (null when none). On failure only the result,
     reason, category and filter are set. */
  OV_WORD_LEADERBOARD_ERROR = 1,
  OV_WORD_LEADERBOARD_CATEGORY = 2,
  OV_WORD_LEADERBOARD_TOTAL = 3,
  OV_WORD_LEADERBOARD_FILTER = 4,
  OV_WORD_LEADERBOARD_FIRST = 5,
  OV_WORD_LEADERBOARD_COUNT = 6,
  OV_WORD_LEADERBOARD_SCORES = 7,
  /* OV_EVENT_ITEM_DATA, OV_EVENT_PURCHASE_RESULT: the item (text; may be null in a purchase
     result), the owned or purchased flag, and for a purchase result a second copy of the
     item text. OV_EVENT_PURCHASES_READY carries only the result. */
  OV_WORD_PURCHASE_ITEM = 1,
  OV_WORD_PURCHASE_OWNED = 2,
  OV_WORD_PURCHASE_ITEM_COPY = 5,
  /* OV_EVENT_SOCIAL_LOGIN: the local user as a SocialUser record. */
  OV_WORD_SOCIAL_USER = 2,
  /* OV_EVENT_SOCIAL (kind 38, the friends list): an array of SocialUser records, local user
     included, highest score first, and their number. */
  OV_WORD_SOCIAL_FRIENDS = 0,
  OV_WORD_SOCIAL_FRIEND_COUNT = 1,
  /* OV_EVENT_WORKSHOP: OV_WORKSHOP_SUBMITTED or OV_WORKSHOP_FAILED. */
  OV_WORD_WORKSHOP_RESULT = 0,
  /* OV_EVENT_ACCOUNTS: the action (text, OV_ACCOUNTS_*); word[0] is not used. */
  OV_WORD_ACCOUNTS_ACTION = 1,
  /* OV_EVENT_EXTENSION: the event name (text, OV_EXTENSION_*), then for "FILE_DRAGGED" the
     dropped file's path with '/' separators and the drop point as the text "x,y", for
     "SEND_OK" the text the dialog sent, for "ASSET_RELOADED" (developer runs) the name the
     asset was loaded by and its kind (text, OV_ASSET_*). */
  OV_WORD_EXTENSION_NAME = 0,
  OV_WORD_EXTENSION_TEXT = 1,
  OV_WORD_EXTENSION_POINT = 2,
  OV_WORD_EXTENSION_ASSET_KIND = 2
};

#define OV_WORD_LOW_BYTE(word) ((int)((unsigned int)(word) & 0xffu))
#define OV_WORD_LOW_HALF(word) ((int)((unsigned int)(word) & 0xffffu))
#define OV_WORD_HIGH_HALF(word) ((int)((unsigned int)(word) >> 16))
#define OV_WHEEL_DELTA(word) ((int)(short)((unsigned int)(word) >> 16))

enum {
  OV_DEVICE_MOUSE = 2, /* OV_WORD_POINTER_DEVICE */
  OV_FOCUS_GAINED = 0,
  OV_FOCUS_LOST = 1,
  OV_REINIT_BEFORE = 0,
  OV_REINIT_AFTER = 1,
  OV_RESULT_FAILURE = 0,
  OV_RESULT_SUCCESS = 1,
  OV_WORKSHOP_SUBMITTED = 0, /* note the order: 1 means the submission failed */
  OV_WORKSHOP_FAILED = 1
};

#define OV_ACCOUNTS_PAIR_GAMEPAD "PairGamepad"
#define OV_ACCOUNTS_LOGOUT "Logout"
#define OV_EXTENSION_FILE_DRAGGED "FILE_DRAGGED"
#define OV_EXTENSION_SEND_OK "SEND_OK"
/* Hot reload (developer runs): a file behind a loaded asset changed and the asset was read again
   in place; its handle stays valid. */
#define OV_EXTENSION_ASSET_RELOADED "ASSET_RELOADED"
#define OV_ASSET_BITMAP "BITMAP"
#define OV_ASSET_FONT "FONT"
#define OV_ASSET_SHADER "SHADER"
#define OV_ASSET_SOUND "SOUND"
#define OV_ASSET_DATA_BASE "DATA_BASE"

/* ---- Log levels and popups ----------------------------------------------------------------
   OV_LogLevel and OV_Report take a level; a report that raises a popup uses the level as the
   popup's kind: INFO a plain box, WARNING and ERROR boxes with OK and Cancel, SYSTEM a question
   with Yes, No and Cancel. Cancel ends the process. */
enum { OV_LOG_INFO = 0, OV_LOG_WARNING = 1, OV_LOG_ERROR = 2, OV_LOG_SYSTEM = 3 };

enum { OV_POPUP_PLAIN = 0, OV_POPUP_WARNING = 1, OV_POPUP_ERROR = 2, OV_POPUP_QUESTION = 3 };

/* What OV_Report answers: the popup's result when one was shown at once; OK when it was queued
   from another thread; 1 for a text already reported; 0 otherwise (nothing shown, outside
   developer mode, or shown before the program's init, whose answer is not passed on). */
enum {
  OV_POPUP_RESULT_NONE = 0, OV_POPUP_RESULT_OTHER = 1, OV_POPUP_RESULT_OK = 4, OV_POPUP_RESULT_YES = 5,
  OV_POPUP_RESULT_NO = 6
};

/* ---- Bitmaps ------------------------------------------------------------------------------ */

/* Cache modes (OV_GetBitmapEx, OV_LoadBitmap, OV_SetBitmapCacheMode): bits OR-ed into the
   bitmap's mode. OV_GetBitmap uses OV_CACHE_TEXTURE. */
enum {
  OV_CACHE_NOTHING = 0,   /* registered only, no data held */
  OV_CACHE_PIXELS = 2,    /* keep the pixels in memory */
  OV_CACHE_TEXTURE = 4,   /* keep a texture on the renderer */
  OV_CACHE_FIND_ONLY = 16 /* look the name up; never create, count or change */
};

/* Types for OV_CreateBitmap. */
enum {
  OV_BITMAP_PIXELS = 0,              /* zeroed pixels, mode OV_CACHE_PIXELS | OV_CACHE_TEXTURE */
  OV_BITMAP_RENDER_TARGET = 1,       /* colour render target without alpha */
  OV_BITMAP_FLOAT_RENDER_TARGET = 3, /* one 32-bit float channel */
  OV_BITMAP_DEPTH_TARGET = 4         /* depth target for OV_PushRenderTargetWithDepth */
};

/* ---- Text ---------------------------------------------------------------------------------
   Flags for OV_SetTextFlags (0: lines start at x and the text starts at y). RIGHT wins over
   HCENTER and BOTTOM over VCENTER when both are set. */
enum {
  OV_TEXT_ALIGN_RIGHT = 1,  /* lines end at x */
  OV_TEXT_ALIGN_BOTTOM = 2, /* the last line's bottom is at y */
  OV_TEXT_ALIGN_VCENTER = 4, /* the text is centred vertically on y */
  OV_TEXT_ALIGN_HCENTER = 8 /* lines are centred on x */
};

/* ---- Drawing ------------------------------------------------------------------------------ */

/* OV_SetBlendMode (as operation, source factor, destination factor). */
enum {
  OV_BLEND_ALPHA = 1,       /* add: source alpha, one minus source alpha; the default */
  OV_BLEND_ADD = 2,         /* add: source alpha, one */
  OV_BLEND_OPAQUE = 3,      /* blending off */
  OV_BLEND_SUBTRACT = 4,    /* destination minus source: source alpha, one */
  OV_BLEND_MULTIPLY = 5,    /* add: destination colour, zero */
  OV_BLEND_MULTIPLY_2X = 6, /* add: destination colour, source colour */
  OV_BLEND_LIGHTEN = 7      /* add: destination colour, one */
};

/* OV_SetTextureFilter and the shaders sub-table's filter and addressing operations. */
enum {
  OV_FILTER_UNCHANGED = 0, /* leaves the stage's setting as it is */
  OV_FILTER_POINT = 1,
  OV_FILTER_LINEAR = 2,
  OV_FILTER_ANISOTROPIC = 3
};

enum { OV_ADDRESS_CLAMP = 1, OV_ADDRESS_WRAP = 2, OV_ADDRESS_MIRROR = 3 };

/* Render state ids (OV_SetRenderStateb for the flags, OV_SetRenderStatei for the rest). */
enum {
  OV_RENDER_STATE_DEPTH_TEST = 10,     /* bool */
  OV_RENDER_STATE_DEPTH_FUNCTION = 11, /* int, OV_DEPTH_* */
  OV_RENDER_STATE_DEPTH_WRITE = 12,    /* bool; OV_ClearDepth needs it on */
  OV_RENDER_STATE_COLOR_WRITE = 13,    /* bool */
  OV_RENDER_STATE_CULL_MODE = 14       /* int, OV_CULL_* */
};

enum {
  OV_DEPTH_NEVER = 0, OV_DEPTH_LESS = 1, OV_DEPTH_EQUAL = 2, OV_DEPTH_LESS_EQUAL = 3, OV_DEPTH_GREATER = 4,
  OV_DEPTH_NOT_EQUAL = 5, OV_DEPTH_GREATER_EQUAL = 6, OV_DEPTH_ALWAYS = 7
};

enum { OV_CULL_NONE = 0, OV_CULL_CLOCKWISE = 1, OV_CULL_COUNTER_CLOCKWISE = 2 };

/* ---- Shaders ------------------------------------------------------------------------------ */

/* Value types of shader constants, inputs and textures. */
enum {
  OV_SHADER_BOOL = 1, OV_SHADER_FLOAT = 2, OV_SHADER_FLOAT2 = 3, OV_SHADER_FLOAT3 = 4, OV_SHADER_FLOAT4 = 5,
  OV_SHADER_FLOAT2X2 = 6, OV_SHADER_FLOAT3X3 = 7, OV_SHADER_FLOAT4X4 = 8, OV_SHADER_INT = 9,
  OV_SHADER_INT2 = 10, OV_SHADER_INT3 = 11, OV_SHADER_INT4 = 12, OV_SHADER_TEXTURE_2D = 14
};

/* Shader targets as bits (the Direct3D 9 renderer uses HLSL9). */
enum {
  OV_SHADER_TARGET_ESSL20 = 1,
  OV_SHADER_TARGET_GLSL21 = 2,
  OV_SHADER_TARGET_HLSL9 = 4,
  OV_SHADER_TARGET_HLSL11 = 8,
  OV_SHADER_TARGET_PSSL = 16,
  OV_SHADER_TARGET_CG = 32,
  OV_SHADER_TARGET_ALL = 31 /* every target but CG */
};

/* ---- Files and web requests ---------------------------------------------------------------- */

enum {
  OV_SEEK_SET = 0, /* OV_SeekFile origins */
  OV_SEEK_CUR = 1,
  OV_SEEK_END = 2
};

/* OV_WebRequest kinds, and its negative results (otherwise the HTTP status). */
enum { OV_WEB_POST = 1, OV_WEB_GET = 2, OV_WEB_HEAD = 3, OV_WEB_PUT = 4, OV_WEB_DELETE = 5 };

enum {
  OV_WEB_ERROR_URL = -1,            /* the address does not begin with "http://" */
  OV_WEB_ERROR_CANCELLED = -4,      /* cancelled, quitting, or no socket */
  OV_WEB_ERROR_HOST = -5,           /* host name not found */
  OV_WEB_ERROR_CONNECT = -6,        /* connection failed, broke, or went silent */
  OV_WEB_ERROR_KIND = -7,           /* unknown request kind */
  OV_WEB_ERROR_LENGTH = -8,         /* body length differs from Content-Length */
  OV_WEB_ERROR_HEADER = -9          /* the response header did not arrive whole */
};

/* ---- Online services ----------------------------------------------------------------------- */

/* Service feature ids (which sub-table an implementation serves). */
enum {
  OV_FEATURE_CLOUD = 0, OV_FEATURE_LEADERBOARDS = 1, OV_FEATURE_ACHIEVEMENTS = 2,
  OV_FEATURE_IN_APP_PURCHASES = 3, OV_FEATURE_SOCIAL = 4, OV_FEATURE_UGC = 5, OV_FEATURE_NOTIFICATIONS = 6,
  OV_FEATURE_STATISTICS = 7, OV_FEATURE_COUNT = 8
};

/* Leaderboard filters (RequestScores); the ranks around the player come from
   RequestScoresAroundUser. */
enum { OV_LEADERBOARD_GLOBAL = 0, OV_LEADERBOARD_FRIENDS = 1 };

/* Leaderboard GetLoginState. */
enum { OV_LOGIN_STATE_LOGGED_OUT = 0, OV_LOGIN_STATE_LOGGED_IN = 2 };

/* UGCItem.visibility (any other value is private) and UGCItem.progress (5..100 while the item
   transfers). */
enum { OV_UGC_PUBLIC = 0, OV_UGC_FRIENDS_ONLY = 1, OV_UGC_PRIVATE = 2 };

enum {
  OV_UGC_PROGRESS_NEW = 0, OV_UGC_PROGRESS_CREATING = 1, OV_UGC_PROGRESS_CREATED = 2,
  OV_UGC_PROGRESS_SUBMITTING = 3, OV_UGC_PROGRESS_TRANSFER = 5, OV_UGC_PROGRESS_DONE = 100
};

#endif
