/* ORVEL binary interface: the engine service table (160 slots of 4 bytes) and the nine
   sub-tables hung from its last slots. Slot order, argument order and widths are fixed.
   Floats marked "by reference" are passed by address.

   Each slot's comment says what it does, then:
     [main]   call it from the main thread only (the thread that runs the program's callbacks);
              unmarked operations may be called from any thread.
     Fails:   what the operation answers when it fails; it also logs why, and misuse is reported
              (a popup in developer mode).
     Owner:   who owns what it returns. Texts the engine returns stay the engine's and are valid
              until the next call of the same operation unless the comment says otherwise; never
              free them. Resources from a get, load or create operation are returned with the
              release operation named ("Release with ..."); byte buffers are freed with
              OV_FreeBuffer, file lists with OV_FreeFileList, memory from OV_Alloc with OV_Free.
   docs/api.md is generated from these comments by scripts/api_reference.py. */
#ifndef ORVEL_OV_SERVICES_H
#define ORVEL_OV_SERVICES_H

#include "ov_program.h"

#define OV_SERVICE_SLOTS 160

/* Slot 151: cloud storage of small named files. Without a cloud service every entry answers false or null. */
typedef struct CloudServices {
  /* [main] True when a cloud service is present. */
  ov_bool(OV_CALL* IsAvailable)(void);
  /* [main] Stores size bytes under a name. Fails: false. */
  ov_bool(OV_CALL* Write)(const char* name, const void* data, int size);
  /* [main] The data stored under a name, in a new buffer. Fails: null. Free with OV_FreeBuffer. */
  ByteBuffer*(OV_CALL* Read)(const char* name);
  /* [main] Deletes a stored name. Fails: false. */
  ov_bool(OV_CALL* Remove)(const char* name);
} CloudServices;

/* Slot 152: leaderboards; needs the feature LEADERBOARDS and a service (LOCAL_LEADERBOARDS for local lists).
   Categories come from leaderboards/leaderboards.xml. Results arrive as events OV_EVENT_LEADERBOARD, logins as
   OV_EVENT_LOGIN. */
typedef struct LeaderboardServices {
  /* [main] Submits a player's (0..3) score to a category; the record is copied. */
  void(OV_CALL* SubmitScore)(int player, LeaderboardScore score, const char* category);
  /* [main] Asks for count entries from rank first with a filter (OV_LEADERBOARD_*); true when an
     OV_EVENT_LEADERBOARD will follow. Fails: false (no event). */
  ov_bool(OV_CALL* RequestScores)(int first, int count, int filter, const char* category);
  /* [main] Asks for count entries around the player's own rank; true when an event will follow. Fails: false. */
  ov_bool(OV_CALL* RequestScoresAroundUser)(int player, int count, const char* category);
  /* [main] Reserved service operation; the built-in services answer false. */
  ov_bool(OV_CALL* Operation14)(void);
  /* [main] Reserved service operation; the built-in services do nothing. */
  void(OV_CALL* Operation15)(int first, int second);
  /* [main] The online id of a player (0..3). Fails: null. Owner: the service. */
  const char*(OV_CALL* GetPlayerId)(int player);
  /* [main] OV_LOGIN_STATE_* of a player; 0 without a service. */
  int(OV_CALL* GetLoginState)(int player);
  /* [main] Logs a player in when logged out (answer: OV_EVENT_LOGIN); without a service it is reported. */
  void(OV_CALL* Login)(int player);
  /* [main] Reserved service operation; the built-in services answer false. */
  ov_bool(OV_CALL* Operation10)(void);
  /* [main] Reserved service operation taking a text; null or empty texts are not passed on. */
  void(OV_CALL* Operation11)(const char* text);
  /* [main] The number of categories. */
  int(OV_CALL* GetCategoryCount)(void);
  /* [main] The id of the category at an index. Fails: null. Owner: engine (valid while the categories are loaded). */
  const char*(OV_CALL* GetCategoryId)(int index);
  /* [main] The index of a category id. Fails: -1. */
  int(OV_CALL* GetCategoryIndex)(const char* id);
  /* [main] True when the category's sort is LOWEST_SCORE_FIRST or ASCENDING. */
  ov_bool(OV_CALL* IsLowestScoreFirst)(const char* category);
  /* Does nothing (kept for its place). */
  void(OV_CALL* Nothing)(void);
  /* [main] A parameter of a category. Fails: null. Owner: engine (valid while the categories are loaded). */
  const char*(OV_CALL* GetCategoryValue)(const char* category, const char* key);
} LeaderboardServices;

/* Slot 153: achievements and integer statistics; needs the feature ACHIEVEMENTS and a service. Without one every
   entry answers false, 0 or nothing. */
typedef struct AchievementServices {
  /* [main] Unlocks an achievement by name; value is passed to the service (the Steam service ignores it). */
  void(OV_CALL* Unlock)(int value, const char* name);
  /* [main] Reserved service operation; the Steam service answers false. */
  ov_bool(OV_CALL* Operation7)(void);
  /* [main] Reserved service operation taking a text; the Steam service does nothing. */
  void(OV_CALL* Operation8)(const char* argument);
  /* [main] Sets an integer statistic. Fails: false. */
  ov_bool(OV_CALL* SetStatInt)(const char* name, int value);
  /* [main] An integer statistic. Fails: 0. */
  int(OV_CALL* GetStatInt)(const char* name);
} AchievementServices;

/* Slot 154: statistics. Without a service the entry does nothing. */
typedef struct StatisticServices {
  /* [main] Forwards a name and three integers to the statistics service. */
  void(OV_CALL* Operation6)(const char* name, int first, int second, int third);
} StatisticServices;

/* Slot 155: social service (SIMULATED_SOCIAL gives a local one). Logins answer with OV_EVENT_SOCIAL_LOGIN, friend
   lists with OV_EVENT_SOCIAL. */
typedef struct SocialServices {
  /* [main] True when a social service is present. */
  ov_bool(OV_CALL* IsAvailable)(void);
  /* [main] Logs the local user in (answer: OV_EVENT_SOCIAL_LOGIN). */
  void(OV_CALL* Login)(void);
  /* [main] Logs the local user out. */
  void(OV_CALL* Logout)(void);
  /* [main] Asks for the friends list (answer: OV_EVENT_SOCIAL). */
  void(OV_CALL* RequestFriends)(void);
  /* [main] Sets the local user's score shown in friend lists. */
  void(OV_CALL* SetScore)(int score);
  /* [main] A user's picture at a size of at least 4 pixels. Fails: null. Release with OV_ReleaseBitmap. */
  Bitmap*(OV_CALL* GetProfilePicture)(const char* user_id, int size);
} SocialServices;

/* Slot 156: user-generated content (workshop items). Submissions answer with OV_EVENT_WORKSHOP. */
typedef struct UGCServices {
  /* [main] True when a content service is present and reports itself available. */
  ov_bool(OV_CALL* IsAvailable)(void);
  /* [main] Starts fetching the subscribed items again. */
  void(OV_CALL* RefreshSubscriptions)(void);
  /* [main] True when the subscribed items are known (true without a service). */
  ov_bool(OV_CALL* IsSubscriptionListReady)(void);
  /* [main] The number of subscribed items; 0 until the list is ready or without a service. */
  int(OV_CALL* GetSubscribedItemCount)(void);
  /* [main] A subscribed item by index. Fails: null. Owner: the service (valid until shutdown). */
  UGCItem*(OV_CALL* GetSubscribedItem)(int index);
  /* [main] Subscribes to a published item id (decimal text). */
  void(OV_CALL* Subscribe)(const char* published_id);
  /* [main] Unsubscribes from a published item id. */
  void(OV_CALL* Unsubscribe)(const char* published_id);
  /* [main] Submits an item (a null or empty published_id creates a new one); the record is copied and the returned
     copy's progress follows the transfer (OV_UGC_PROGRESS_*). Fails: null (no service; the Steam service also
     needs a title, a description and a content folder). Owner: the service (valid until shutdown). */
  UGCItem*(OV_CALL* CreateOrUpdate)(const UGCItem* item);
  /* [main] Opens the service's own workshop page. */
  void(OV_CALL* OpenWorkshop)(void);
} UGCServices;

/* Slot 157: local notifications. Without a service every entry answers false or nothing. */
typedef struct NotificationServices {
  /* [main] True when a notification service is present. */
  ov_bool(OV_CALL* IsAvailable)(void);
  /* [main] Registers the program with the notification service. */
  void(OV_CALL* RegisterForNotifications)(void);
  /* [main] Cancels every pending local notification. */
  void(OV_CALL* RemoveAllLocalNotifications)(void);
  /* [main] Schedules a notification with a title, a text and data after some seconds. */
  void(OV_CALL* SetLocalNotification)(const char* title, const char* text, const char* data, int seconds);
} NotificationServices;

/* Slot 158: shaders described by shader description files and translated for the renderer. */
typedef struct ShaderServices {
  /* [main] The renderer's largest texture side in pixels (2048 without a renderer). */
  int(OV_CALL* MaximumTextureSize)(void);
  /* [main] A shader by name, translated and compiled when first asked for; kept for the whole run (no release).
     Fails: null (all OV_MAX_SHADERS records used). A shader that failed to compile is still returned; SetShader
     then selects the default shader. */
  Shader*(OV_CALL* GetShader)(const char* name);
  /* [main] The index of a named pixel constant. Fails: -1. */
  int(OV_CALL* GetPixelConstantIndex)(Shader* shader, const char* name);
  /* [main] A value of the description file's "user" list (the file is read again). Fails: null. Owner: engine,
     valid until the next call for the same shader. */
  const char*(OV_CALL* GetUserValue)(Shader* shader, const char* key);
  /* [main] The index of a named vertex constant. Fails: -1. */
  int(OV_CALL* GetVertexConstantIndex)(Shader* shader, const char* name);
  /* [main] The stage of a named pixel texture. Fails: -1. */
  int(OV_CALL* GetPixelTextureIndex)(Shader* shader, const char* name);
  /* [main] Reads and compiles the shader again. Fails: false. */
  ov_bool(OV_CALL* ReloadShader)(Shader* shader);
  /* [main] Draws with a shader from now on; null selects the default shader. */
  void(OV_CALL* SetShader)(Shader* shader);
  /* [main] Copies a pixel constant's whole value (its declared size; count is not used) from data; a bad index is
     ignored. */
  void(OV_CALL* SetPixelConstant)(Shader* shader, int index, int count, const void* data);
  /* [main] The same for a vertex constant. */
  void(OV_CALL* SetVertexConstant)(Shader* shader, int index, int count, const void* data);
  /* [main] Sets a stage's (0..3) addressing (OV_ADDRESS_*; 0 leaves a setting as it is). */
  void(OV_CALL* SetTextureAddressing)(int stage, int u, int v, int w);
  /* [main] Sets a stage's minification, magnification and mip filters (OV_FILTER_*; OV_FILTER_UNCHANGED leaves
     one). */
  void(OV_CALL* SetTextureFilter)(int stage, int min_filter, int mag_filter, int mip_filter);
  /* [main] Binds a bitmap to a stage (0..3); with a shader current it is also that shader's texture of the stage. */
  void(OV_CALL* SetTexture)(int stage, Bitmap* bitmap);
} ShaderServices;

/* Slot 159: vertex and index buffers for 3D drawing. Without a renderer creation answers null and drawing does
   nothing. */
typedef struct BufferServices {
  /* [main] Draws four vertices of a 3D format (OV_VERTEX_* bits) as one quad at once; format 7 joins the 2D batch. */
  void(OV_CALL* DrawQuad)(int format, const void* vertices);
  /* [main] A buffer of count vertices of a format (OV_VERTEX_* bits), filled from data when given; dynamic for
     buffers rewritten every frame. Fails: null (no renderer, count below 1). Free with FreeVertexBuffer. */
  VertexBuffer*(OV_CALL* CreateVertexBuffer)(int format, const void* data, int count, ov_bool dynamic);
  /* [main] Frees a vertex buffer; null is ignored. */
  void(OV_CALL* FreeVertexBuffer)(VertexBuffer* buffer);
  /* [main] Makes buffer->data point at the vertices for writing. Fails: false (already locked, no renderer). */
  ov_bool(OV_CALL* LockVertexBuffer)(VertexBuffer* buffer);
  /* [main] Hands the written vertices to the renderer; buffer->data becomes null. */
  void(OV_CALL* UnlockVertexBuffer)(VertexBuffer* buffer);
  /* [main] A buffer of count 16-bit indices, filled from data when given. Fails: null. Free with FreeIndexBuffer. */
  IndexBuffer*(OV_CALL* CreateIndexBuffer)(const unsigned short* data, int count, ov_bool dynamic);
  /* [main] Frees an index buffer; null is ignored. */
  void(OV_CALL* FreeIndexBuffer)(IndexBuffer* buffer);
  /* [main] Makes buffer->data point at the indices for writing. Fails: false. */
  ov_bool(OV_CALL* LockIndexBuffer)(IndexBuffer* buffer);
  /* [main] Hands the written indices to the renderer. */
  void(OV_CALL* UnlockIndexBuffer)(IndexBuffer* buffer);
  /* [main] Draws every index of the index buffer as triangles over the vertex buffer. */
  void(OV_CALL* DrawIndexed)(VertexBuffer* vertices, IndexBuffer* indices);
  /* [main] Draws the first index_count indices; a count beyond the buffer is reported and draws nothing. */
  void(OV_CALL* DrawIndexedCount)(VertexBuffer* vertices, IndexBuffer* indices, int index_count);
} BufferServices;

/* The engine service table. */
typedef struct EngineServices {
  /* ---- Log and console ------------------------------------------------------------------------------------- */
  /* Writes a printf-style line to the log at OV_LOG_INFO (cut to OV_LOG_BUFFER_SIZE bytes). Returns 0. */
  /* 0 */ int(OV_CALL* OV_Log)(const char* format, ...);
  /* The same at a level (OV_LOG_*); lines below the configured verbose level are dropped. Returns 0. */
  /* 1 */ int(OV_CALL* OV_LogLevel)(int level, const char* format, ...);
  /* In developer mode, logs the text at a level and raises it once as a popup of that kind (off the main thread
     the popup waits for the next frame); outside developer mode it does nothing, except before the program's init,
     when the popup shows at once. Returns an OV_POPUP_RESULT_* value (0 when nothing was shown). */
  /* 2 */ int(OV_CALL* OV_Report)(int level, const char* format, ...);
  /* Registers a console command name and its description for completion; a null name is ignored. */
  /* 3 */ void(OV_CALL* OV_AddConsoleCommand)(const char* name, const char* description);
  /* ---- Time ------------------------------------------------------------------------------------------------ */
  /* Sleeps the calling thread (1 ms resolution). */
  /* 4 */ void(OV_CALL* OV_Sleep)(int milliseconds);
  /* Milliseconds since the engine started. */
  /* 5 */ int(OV_CALL* OV_GetTime)(void);
  /* Seconds since 1970-01-01 UTC (low 32 bits). */
  /* 6 */ int(OV_CALL* OV_GetSystemTime)(void);
  /* Fills the caller's record with the local date of a OV_GetSystemTime value. Returns the record. */
  /* 7 */ OV_Time*(OV_CALL* OV_ConvertTime)(OV_Time* out, int time);
  /* Fills the caller's record with the local date now. Returns the record. */
  /* 8 */ OV_Date*(OV_CALL* OV_GetDate)(OV_Date* out);
  /* ---- Threads, mutexes and the main loop ------------------------------------------------------------------ */
  /* A named mutex; a non-empty name already in use returns that mutex. Owner: the engine (freed at shutdown, or
     with OV_DestroyMutex). */
  /* 9 */ EngineMutex*(OV_CALL* OV_CreateMutex)(const char* name);
  /* Destroys a mutex made by OV_CreateMutex; null is ignored. */
  /* 10 */ void(OV_CALL* OV_DestroyMutex)(EngineMutex* mutex);
  /* Locks a mutex, waiting for other threads; the thread holding it may lock it again and unlocks as often. Null
     is ignored. */
  /* 11 */ void(OV_CALL* OV_LockMutex)(EngineMutex* mutex);
  /* Unlocks a mutex; null is ignored. */
  /* 12 */ void(OV_CALL* OV_UnlockMutex)(EngineMutex* mutex);
  /* Starts a named thread running function(argument); flags must be 0. Fails: null (non-zero flags). Returns the
     system thread handle; shutdown waits up to 12 s for these threads to end. */
  /* 13 */ void*(OV_CALL* OV_CreateThread)(const char* name, OV_ThreadFunction function, void* argument, int flags);
  /* The operating system's id of the calling thread. */
  /* 14 */ int(OV_CALL* OV_GetCurrentThreadId)(void);
  /* True on the main thread (the thread that runs the program's callbacks). */
  /* 15 */ ov_bool(OV_CALL* OV_IsMainThread)(void);
  /* Off the main thread, waits for the end of the current frame and keeps the next from starting until
     OV_UnlockMainLoop; on the main thread only sets the flag. */
  /* 16 */ void(OV_CALL* OV_LockMainLoop)(void);
  /* Ends OV_LockMainLoop. */
  /* 17 */ void(OV_CALL* OV_UnlockMainLoop)(void);
  /* True on the main thread, else whether the program holds the main-loop lock. */
  /* 18 */ ov_bool(OV_CALL* OV_IsMainLoopLocked)(void);
  /* ---- Fonts ----------------------------------------------------------------------------------------------- */
  /* A font by name (a saved .mft file, or generated from its NAME.xml source); every call counts a reference.
     Fails: null (not found, bad file, or all OV_MAX_FONTS records used). Release with OV_ReleaseFont. */
  /* 19 */ Font*(OV_CALL* OV_GetFont)(const char* name);
  /* As OV_GetFont. A font ever fetched with OV_GetFont is reported as released too often when its count returns to
     0; one only loaded with OV_LoadFont is not. Fails: null. Release with OV_ReleaseFont. */
  /* 20 */ Font*(OV_CALL* OV_LoadFont)(const char* name);
  /* [main] Packs the font's glyphs into a new atlas and uploads it. Fails: false (null font or font size 0). */
  /* 21 */ ov_bool(OV_CALL* OV_RecreateFontAtlas)(Font* font);
  /* Returns a reference; at 0 the font hibernates (its record stays and is found again by name). Null is reported
     and ignored. */
  /* 22 */ void(OV_CALL* OV_ReleaseFont)(Font* font);
  /* Writes the font in the font file format to a path (e.g. "user://my.mft"). Fails: false (file not writable). */
  /* 23 */ ov_bool(OV_CALL* OV_SaveFont)(Font* font, const char* path);
  /* ---- Program control ------------------------------------------------------------------------------------- */
  /* [main] Selects a named cursor ("ARROW" for an unknown name); null or "NULL" hides it. */
  /* 24 */ void(OV_CALL* OV_SetCursor)(const char* cursor_name);
  /* Asks the engine to end after the current frame; shutdown then runs as usual. Returns the program's own record,
     whose video.quitting is now 1. */
  /* 25 */ ProgramInterface*(OV_CALL* OV_Quit)(void);
  /* True once OV_Quit (or the engine itself) asked to end the run. */
  /* 26 */ ov_bool(OV_CALL* OV_IsQuitting)(void);
  /* Whole-word test of the program's feature list, then the variant's (prog.xml). False for null. */
  /* 27 */ ov_bool(OV_CALL* OV_HasFeature)(const char* word);
  /* A product value of prog.xml, the variant's before the application's. Fails: null (no such key). Owner: engine. */
  /* 28 */ const char*(OV_CALL* OV_GetProductValue)(const char* key);
  /* [main] Asks for a new resolution and window mode; the change happens at the next frame (events
     OV_EVENT_VIDEO_REINIT). Fails: false (no renderer, size not supported); nothing changes. */
  /* 29 */ ov_bool(OV_CALL* ReinitializeWithParameters)(VideoParameters parameters);
  /* [main] A named function with one text argument ("GetLanguage", "ProgramInfo", "PlatformInfo", "Renderer", the
     extension modules' names, ...). Returns a text ("OK" or "YES" for success) or null when no one answers. Owner:
     engine, valid until the next call. */
  /* 30 */ const char*(OV_CALL* OV_CallExtension)(const char* function, const char* parameter, ...);
  /* ---- Files ----------------------------------------------------------------------------------------------- */
  /* Creates a folder and the folders above it (user:// or cache:// paths). Always answers false; test the folder
     with OV_FindFiles or OV_OpenFile instead. */
  /* 31 */ ov_bool(OV_CALL* OV_CreateDirectory)(const char* path);
  /* Removes an empty folder; with_contents set is refused with a popup. Fails: false. */
  /* 32 */ ov_bool(OV_CALL* OV_RemoveDirectory)(const char* path, ov_bool with_contents);
  /* [main] Adds a res://, ugc:// or docs:// folder (or pak) to the relative-name search, at the front when
     high_priority is set. A bad prefix is reported and ignored. */
  /* 33 */ void(OV_CALL* OV_AddSearchPath)(const char* path, ov_bool high_priority);
  /* [main] Removes a search path added with OV_AddSearchPath; no match does nothing. */
  /* 34 */ void(OV_CALL* OV_RemoveSearchPath)(const char* path);
  /* The search path at an index (0 = searched first). Fails: null (index out of range). Owner: engine, valid until
     the search paths change. */
  /* 35 */ const char*(OV_CALL* OV_GetSearchPath)(int index);
  /* The number of search paths. */
  /* 36 */ int(OV_CALL* OV_GetSearchPathCount)(void);
  /* Deletes a file. Fails: false (no known prefix, missing file). */
  /* 37 */ ov_bool(OV_CALL* OV_DeleteFile)(const char* path);
  /* Opens a file by virtual name (res://, user://, cache://, docs://, ugc://, http://, or a relative name found
     through the search paths, read only); mode "r", "w" or "a" (always binary). Fails: null (bad name or mode, not
     found). Close with OV_CloseFile. */
  /* 38 */ FileHandle*(OV_CALL* OV_OpenFile)(const char* name, const char* mode);
  /* Closes and frees a handle. Returns 0. */
  /* 39 */ int(OV_CALL* OV_CloseFile)(FileHandle* file);
  /* Reads up to byte_count bytes. Returns the bytes read (0 at the end). */
  /* 40 */ int(OV_CALL* OV_ReadFile)(void* buffer, int byte_count, FileHandle* file);
  /* Writes byte_count bytes. Returns the bytes written. */
  /* 41 */ int(OV_CALL* OV_WriteFile)(const void* buffer, int byte_count, FileHandle* file);
  /* Flushes written data to the file. Returns 0. */
  /* 42 */ int(OV_CALL* OV_FlushFile)(FileHandle* file);
  /* The current position in bytes. Fails: -1 (null handle). */
  /* 43 */ int(OV_CALL* OV_TellFile)(FileHandle* file);
  /* Moves the position; origin OV_SEEK_SET, OV_SEEK_CUR or OV_SEEK_END. Fails: false. */
  /* 44 */ ov_bool(OV_CALL* OV_SeekFile)(FileHandle* file, int offset, int origin);
  /* Reads one byte. Fails: 0 (also at the end of the file). */
  /* 45 */ unsigned char(OV_CALL* OV_ReadFileByte)(FileHandle* file);
  /* Reads element_size x element_count bytes. Returns the bytes read (not elements). */
  /* 46 */ int(OV_CALL* OV_ReadFileElements)(void* buffer, int element_size, int element_count, FileHandle* file);
  /* Writes element_size x element_count bytes. Returns the bytes written (not elements). */
  /* 47 */ int(OV_CALL* OV_WriteFileElements)(const void* buffer, int element_size, int element_count, FileHandle* file);
  /* Names of the files under a res:// or docs:// folder or a relative folder searched through the search paths and
     paks, matching any ';'-separated pattern ("*.png;*.jpg"); names are relative to the folder. Fails: an empty
     list. Free with OV_FreeFileList. */
  /* 48 */ FileList*(OV_CALL* OV_FindFiles)(const char* directory, const char* patterns, ov_bool recursive);
  /* Frees a list from OV_FindFiles and every name in it. */
  /* 49 */ void(OV_CALL* OV_FreeFileList)(FileList* list);
  /* ---- Web requests ---------------------------------------------------------------------------------------- */
  /* A blocking HTTP/1.0 request (OV_WEB_GET, OV_WEB_POST, ...) to an http:// address; call it from a worker
     thread. Setting *cancel to 1 stops it. Returns the HTTP status or an OV_WEB_ERROR_* value. *response (when not
     null) gets a new buffer even on failure: free with OV_FreeBuffer. */
  /* 50 */ int(OV_CALL* OV_WebRequest)(int kind, const char* url, const char* content_type, const void* body,
                                       int body_length, ByteBuffer** response, volatile int* cancel);
  /* As OV_WebRequest with the caller's own header text (ending with an empty line); *response_header gets the
     response header. Free both buffers with OV_FreeBuffer. */
  /* 51 */ int(OV_CALL* OV_WebRequestWithHeaders)(int kind, const char* url, const char* headers, int header_length,
                                                  const void* body, int body_length, ByteBuffer** response_header,
                                                  ByteBuffer** response, volatile int* cancel);
  /* ---- Memory and byte buffers ----------------------------------------------------------------------------- */
  /* A new byte buffer with byte_count bytes of data (none for 0). Free with OV_FreeBuffer. */
  /* 52 */ ByteBuffer*(OV_CALL* OV_CreateBuffer)(int byte_count);
  /* Frees a buffer and its data; null is ignored. */
  /* 53 */ void(OV_CALL* OV_FreeBuffer)(ByteBuffer* buffer);
  /* Memory from the engine's heap (malloc). Fails: null. Free with OV_Free. */
  /* 54 */ void*(OV_CALL* OV_Alloc)(unsigned int byte_count);
  /* Frees memory from OV_Alloc, or memory the engine handed over for the program to free. */
  /* 55 */ void(OV_CALL* OV_Free)(void* memory);
  /* ---- Events and input ------------------------------------------------------------------------------------ */
  /* Queues a copy of the nine words for the program's event callback, delivered in the next frame (at once before
     the engine is running); pointers in the words stay the caller's and must stay valid until then. Null is
     ignored. */
  /* 56 */ void(OV_CALL* OV_PostEvent)(const ProgramEvent* event);
  /* Zeroes the record and sets its type. Returns the type. */
  /* 57 */ int(OV_CALL* OV_InitEvent)(ProgramEvent* event, int type);
  /* [main] The state word of a key code (OV_KEY_STATE_*); reading a code up to 255 clears its new-press bit.
     Fails: 0 (code outside 0..OV_KEY_CODE_COUNT - 1). */
  /* 58 */ int(OV_CALL* OV_GetKeyState)(int key_code);
  /* [main] Sets the state word of a key code; codes out of range are ignored. */
  /* 59 */ void(OV_CALL* OV_SetKeyState)(int key_code, int state);
  /* [main] The analog value of a code (mouse position, gamepad axes and triggers). Fails: 0. */
  /* 60 */ float(OV_CALL* OV_GetAnalogValue)(int code);
  /* [main] Sets the analog value of a code (gamepad motor speeds); codes out of range are ignored. */
  /* 61 */ void(OV_CALL* OV_SetAnalogValue)(int code, float value);
  /* ---- Sound ----------------------------------------------------------------------------------------------- */
  /* A sound by name without extension (.wav, .ogg, then .mp3 tried), loaded now, counted once however often it is
     asked for. A missing file still gives a record that plays nothing. Fails: null (all OV_MAX_SOUNDS records
     used). Release with OV_ReleaseSound. */
  /* 62 */ Sound*(OV_CALL* OV_GetSound)(const char* name);
  /* As OV_GetSound with OV_SOUND_* flags; OV_SOUND_FIND_ONLY never creates and gives null for an unknown name.
     Release with OV_ReleaseSound (not after OV_SOUND_FIND_ONLY). */
  /* 63 */ Sound*(OV_CALL* OV_GetSoundEx)(const char* name, int flags);
  /* As OV_GetSound, but every call counts a reference. Fails: null. Release with OV_ReleaseSound. */
  /* 64 */ Sound*(OV_CALL* OV_LoadSound)(const char* name);
  /* Returns a reference; at 0 the sound's data is unloaded and the record kept. Null is ignored. */
  /* 65 */ void(OV_CALL* OV_ReleaseSound)(Sound* sound);
  /* [main] Master volume of sound effects, 0..1. */
  /* 66 */ void(OV_CALL* OV_SetSoundVolume)(float volume);
  /* [main] Plays a sound once; volume 0..1, pan -1..1, pitch 1 = normal. Returns an instance id. Fails: 0 (null
     sound, too many instances, the same sound started within 24 ms, sound disabled). */
  /* 67 */ int(OV_CALL* OV_PlaySound)(Sound* sound, float volume, float pan, float pitch);
  /* [main] As OV_PlaySound, optionally looping and after a delay (at most OV_MAX_SOUND_DELAY_SECONDS). Fails: 0. */
  /* 68 */ int(OV_CALL* OV_PlaySoundEx)(Sound* sound, float volume, float pan, float pitch, ov_bool loop,
                                       float delay_seconds);
  /* [main] Stops an instance; unknown ids (and 0) are ignored, as by every instance operation below. */
  /* 69 */ void(OV_CALL* OV_StopSound)(int instance);
  /* [main] Sets an instance's pan, -1..1. */
  /* 70 */ void(OV_CALL* OV_SetSoundPan)(int instance, float pan);
  /* [main] Sets an instance's volume, 0..1. */
  /* 71 */ void(OV_CALL* OV_SetSoundInstanceVolume)(int instance, float volume);
  /* [main] Pauses or resumes an instance. */
  /* 72 */ void(OV_CALL* OV_PauseSound)(int instance, ov_bool paused);
  /* [main] Turns an instance's looping on or off. */
  /* 73 */ void(OV_CALL* OV_SetSoundLooping)(int instance, ov_bool loop);
  /* [main] Sets an instance's pitch (1 = normal). */
  /* 74 */ void(OV_CALL* OV_SetSoundPitch)(int instance, float pitch);
  /* [main] True while an instance plays or waits for its delayed start. Fails: false (unknown id). */
  /* 75 */ ov_bool(OV_CALL* OV_IsSoundPlaying)(int instance);
  /* [main] The sound of a live instance. Fails: null. Owner: engine (no reference added). */
  /* 76 */ Sound*(OV_CALL* OV_GetPlayingSound)(int instance);
  /* [main] Slides an instance's volume to a target over some seconds; a target of 0 fades it out and stops it. */
  /* 77 */ void(OV_CALL* OV_SlideSoundVolume)(int instance, float target, float seconds);
  /* [main] Fades an instance out over some seconds, then stops it. */
  /* 78 */ void(OV_CALL* OV_FadeOutSound)(int instance, float seconds);
  /* ---- Music ----------------------------------------------------------------------------------------------- */
  /* [main] Plays a sound as the looping music, fading in over some seconds; current music fades out over 1 s
     first, and the current music asked for again only slides its volume. Null is ignored. */
  /* 79 */ void(OV_CALL* OV_PlayMusic)(Sound* music, float volume, float fade_in_seconds);
  /* [main] Fades the music out over some seconds and stops it. */
  /* 80 */ void(OV_CALL* OV_StopMusic)(float fade_out_seconds);
  /* [main] Pauses or resumes the music. */
  /* 81 */ void(OV_CALL* OV_PauseMusic)(ov_bool paused);
  /* [main] Kept for old programs: music always loops; logs a warning. */
  /* 82 */ void(OV_CALL* OV_SetMusicLooping)(ov_bool loop);
  /* [main] The music playing or about to play. Fails: null (none, or stopping). Owner: engine (no reference
     added). */
  /* 83 */ Sound*(OV_CALL* OV_GetMusic)(void);
  /* [main] Slides the music volume to a target, 0..1, over some seconds. */
  /* 84 */ void(OV_CALL* OV_SlideMusicVolume)(float target, float seconds);
  /* ---- Transforms ------------------------------------------------------------------------------------------ */
  /* [main] Pushes the top world transform times a matrix (null pushes the identity); at most
     OV_TRANSFORM_STACK_SIZE deep; balance with OV_PopTransform in each render callback. */
  /* 85 */ void(OV_CALL* OV_PushTransform)(const OV_Matrix* matrix);
  /* [main] Pops the world transform; an empty stack is reported and ignored. */
  /* 86 */ void(OV_CALL* OV_PopTransform)(void);
  /* [main] Copies the top world transform into the caller's matrix. Returns it. */
  /* 87 */ OV_Matrix*(OV_CALL* OV_GetTransform)(OV_Matrix* out);
  /* [main] The same operation as slot 85 (88-90 repeat 85-87). */
  /* 88 */ void(OV_CALL* OV_PushTransform2)(const OV_Matrix* matrix);
  /* [main] The same as slot 86. */
  /* 89 */ void(OV_CALL* OV_PopTransform2)(void);
  /* [main] The same as slot 87. */
  /* 90 */ OV_Matrix*(OV_CALL* OV_GetTransform2)(OV_Matrix* out);
  /* [main] Pushes a view matrix as given (null pushes the identity). */
  /* 91 */ void(OV_CALL* OV_PushViewTransform)(const OV_Matrix* matrix);
  /* [main] Pops the view transform. */
  /* 92 */ void(OV_CALL* OV_PopViewTransform)(void);
  /* [main] Copies the top view transform into the caller's matrix. Returns it. */
  /* 93 */ OV_Matrix*(OV_CALL* OV_GetViewTransform)(OV_Matrix* out);
  /* [main] Pushes a projection matrix as given (null pushes the default 2D projection of the current target). */
  /* 94 */ void(OV_CALL* OV_PushProjectionTransform)(const OV_Matrix* matrix);
  /* [main] Pops the projection transform. */
  /* 95 */ void(OV_CALL* OV_PopProjectionTransform)(void);
  /* [main] Copies the top projection transform into the caller's matrix. Returns it. */
  /* 96 */ OV_Matrix*(OV_CALL* OV_GetProjectionTransform)(OV_Matrix* out);
  /* ---- Bitmaps --------------------------------------------------------------------------------------------- */
  /* A bitmap by name without extension (.png, .jpg, .tga, .bms tried; "http://" names are downloaded), cache mode
     OV_CACHE_TEXTURE, counted once however often it is asked for. A missing file still gives a record that draws
     nothing. Fails: null (all OV_MAX_BITMAPS records used). Release with OV_ReleaseBitmap. */
  /* 97 */ Bitmap*(OV_CALL* OV_GetBitmap)(const char* name);
  /* As OV_GetBitmap with OV_CACHE_* bits; OV_CACHE_FIND_ONLY never creates and gives null for an unknown name.
     Release with OV_ReleaseBitmap (not after OV_CACHE_FIND_ONLY). */
  /* 98 */ Bitmap*(OV_CALL* OV_GetBitmapEx)(const char* name, int cache_mode);
  /* As OV_GetBitmapEx, but every call counts a reference. Fails: null. Release with OV_ReleaseBitmap. */
  /* 99 */ Bitmap*(OV_CALL* OV_LoadBitmap)(const char* name, int cache_mode);
  /* Returns a reference; at 0 a bitmap loaded from a file stays cached (found again by name) and a created one is
     destroyed. Releasing the current render target is reported and drawing returns to the screen. Null is ignored. */
  /* 100 */ void(OV_CALL* OV_ReleaseBitmap)(Bitmap* bitmap);
  /* Saves the bitmap's pixels as a .png, .jpg (with quality) or .tga file, by the path's extension. Fails: false
     (other extension, no pixels, file not writable). */
  /* 101 */ ov_bool(OV_CALL* OV_SaveBitmap)(Bitmap* bitmap, const char* path, int quality);
  /* Loads the bitmap again from its file (downloads an http:// bitmap again); a render target copies its texture
     back into its pixels. Off the main thread only http:// bitmaps are refreshed. */
  /* 102 */ void(OV_CALL* OV_RefreshBitmap)(Bitmap* bitmap);
  /* Resizes a bitmap's pixels, or a render target's texture. */
  /* 103 */ void(OV_CALL* OV_ResizeBitmap)(Bitmap* bitmap, int width, int height);
  /* Changes the cache mode (OV_CACHE_*): loads or frees pixels and texture to match. */
  /* 104 */ void(OV_CALL* OV_SetBitmapCacheMode)(Bitmap* bitmap, int cache_mode);
  /* A new bitmap of a type (OV_BITMAP_*), e.g. a render target; an existing name returns that bitmap (one more
     reference, resized to the new size). Fails: null (all OV_MAX_BITMAPS records used). Release with
     OV_ReleaseBitmap. */
  /* 105 */ Bitmap*(OV_CALL* OV_CreateBitmap)(const char* name, int width, int height, int type);
  /* Shows one frame of a bitmap sequence (.bms): the index modulo the frame count, negative as 0; a bitmap without
     frames is left alone. */
  /* 106 */ void(OV_CALL* OV_SetBitmapFrame)(Bitmap* bitmap, int frame_index);
  /* ---- Clear, scissor and render targets ------------------------------------------------------------------- */
  /* [main] Clears the current render target to a colour (0..1 each). */
  /* 107 */ void(OV_CALL* OV_Clear)(float red, float green, float blue);
  /* [main] Limits drawing to a rectangle in program coordinates. Fails: false (width or height below 1). */
  /* 108 */ ov_bool(OV_CALL* OV_SetScissorRectangle)(int x, int y, int width, int height);
  /* [main] Drawing covers the whole target again. */
  /* 109 */ void(OV_CALL* OV_ResetScissorRectangle)(void);
  /* [main] Pushes a scissor rectangle, intersected with the one below; at most OV_SCISSOR_STACK_SIZE deep. */
  /* 110 */ void(OV_CALL* OV_PushScissorRectangle)(int x, int y, int width, int height);
  /* [main] Pops the scissor rectangle; the stack's last pop lifts the limit. */
  /* 111 */ void(OV_CALL* OV_PopScissorRectangle)(void);
  /* [main] Draws into a render-target bitmap (OV_CreateBitmap) from now on; null is the screen; any other bitmap
     is refused. Also pushes its projection and an identity world transform. Balance with OV_PopRenderTarget in the
     same render callback. */
  /* 112 */ void(OV_CALL* OV_PushRenderTarget)(Bitmap* target);
  /* [main] As OV_PushRenderTarget with a depth target (OV_BITMAP_DEPTH_TARGET). */
  /* 113 */ void(OV_CALL* OV_PushRenderTargetWithDepth)(Bitmap* target, Bitmap* depth);
  /* [main] Returns to the target below (and pops the projection and world transforms the push added). */
  /* 114 */ void(OV_CALL* OV_PopRenderTarget)(void);
  /* [main] The current render target. Fails: null (drawing to the screen). Owner: the program's own bitmap (no
     reference added). */
  /* 115 */ Bitmap*(OV_CALL* OV_GetRenderTarget)(void);
  /* [main] Sets the part of a bitmap's texture that drawing uses, in texture pixels. */
  /* 116 */ void(OV_CALL* OV_SetBitmapRegion)(Bitmap* bitmap, int x, int y, int width, int height);
  /* ---- Blending, filtering and colour ---------------------------------------------------------------------- */
  /* [main] Sets the blend mode (OV_BLEND_*). */
  /* 117 */ void(OV_CALL* OV_SetBlendMode)(int mode);
  /* [main] The blend mode. */
  /* 118 */ int(OV_CALL* OV_GetBlendMode)(void);
  /* [main] Sets the minification, magnification and mip filter of stage 0 (OV_FILTER_*); other values are reported
     and ignored. */
  /* 119 */ void(OV_CALL* OV_SetTextureFilter)(int filter);
  /* [main] The texture filter of stage 0. */
  /* 120 */ int(OV_CALL* OV_GetTextureFilter)(void);
  /* [main] Sets the drawing colour, each channel clamped to 0..1 (by reference; a null pointer ignores the call). */
  /* 121 */ void(OV_CALL* OV_SetColor)(const float* red, const float* green, const float* blue);
  /* [main] Copies the drawing colour and alpha into the caller's record. Returns it. */
  /* 122 */ OV_Color*(OV_CALL* OV_GetColor)(OV_Color* out);
  /* [main] Sets the drawing alpha, clamped to 0..1 (by reference). */
  /* 123 */ void(OV_CALL* OV_SetAlpha)(const float* alpha);
  /* [main] The drawing alpha. */
  /* 124 */ float(OV_CALL* OV_GetAlpha)(void);
  /* ---- Text settings --------------------------------------------------------------------------------------- */
  /* [main] Sets the text alignment (OV_TEXT_ALIGN_*) for drawing and measuring. */
  /* 125 */ void(OV_CALL* OV_SetTextFlags)(int flags);
  /* [main] Sets the width at which text wraps (by reference; below 0.1 means 64000, no wrapping). */
  /* 126 */ void(OV_CALL* OV_SetTextWrapWidth)(const float* width);
  /* [main] Sets the text scale and angle (by reference; null leaves a value). */
  /* 127 */ void(OV_CALL* OV_SetTextScale)(const float* x, const float* y, const float* angle);
  /* ---- Drawing --------------------------------------------------------------------------------------------- */
  /* [main] Draws a bitmap at its size with its top-left corner at (x, y) (by reference); a bitmap not loaded draws
     nothing. */
  /* 128 */ void(OV_CALL* OV_DrawBitmap)(Bitmap* bitmap, const float* x, const float* y);
  /* [main] Draws a bitmap centred at (x, y), rotated by an angle in radians and scaled (by reference). */
  /* 129 */ void(OV_CALL* OV_DrawBitmapTransformed)(Bitmap* bitmap, const float* x, const float* y, const float* angle,
                                                  const float* scale);
  /* [main] Draws a bitmap stretched along a line from point0 to point1 with a width and colour at each end. */
  /* 130 */ void(OV_CALL* OV_DrawBitmapLine)(Bitmap* bitmap, const OV_Point* point0, const OV_Point* point1,
                                           float width0, float width1, const OV_Color* color0, const OV_Color* color1);
  /* [main] Draws the source rectangle left, top, right, bottom (bitmap pixels) at (x, y) (by reference). */
  /* 131 */ void(OV_CALL* OV_DrawBitmapSection)(Bitmap* bitmap, const float* x, const float* y, const float* left,
                                              const float* top, const float* right, const float* bottom);
  /* [main] Draws printf-style text with markup at (x, y) (by reference) in the current colour, alignment, wrap
     width and scale. Returns the width drawn. Fails: 0 (null font, empty text). */
  /* 132 */ float(OV_CALL* OV_DrawText)(Font* font, const float* x, const float* y, const char* format, ...);
  /* [main] Fills a rectangle in the current colour (by reference). */
  /* 133 */ void(OV_CALL* OV_DrawRectangle)(const float* x, const float* y, const float* width, const float* height);
  /* [main] Draws a one-pixel line in the current colour (by reference). */
  /* 134 */ void(OV_CALL* OV_DrawLine)(const float* x0, const float* y0, const float* x1, const float* y1);
  /* [main] Draws a line between two engine vertices. */
  /* 135 */ void(OV_CALL* OV_DrawVertexLine)(const OV_Vertex* two_vertices);
  /* [main] Draws four engine vertices (top-left, top-right, bottom-left, bottom-right), textured when a bitmap is
     given. */
  /* 136 */ void(OV_CALL* OV_DrawQuad)(Bitmap* bitmap, const OV_Vertex* four_vertices);
  /* [main] Draws indexed triangles of engine vertices; more than OV_MAX_TRIANGLE_VERTICES vertices or
     OV_MAX_TRIANGLE_INDICES indices is reported and draws nothing. */
  /* 137 */ void(OV_CALL* OV_DrawTriangles)(Bitmap* bitmap, const OV_Vertex* vertices, int vertex_count,
                                          const unsigned short* indices, int index_count);
  /* ---- Text measuring -------------------------------------------------------------------------------------- */
  /* [main] The size printf-style text would take with the current settings, into width and height. Fails: 0 x 0
     (null font, empty text). */
  /* 138 */ void(OV_CALL* OV_GetTextSize)(Font* font, float* width, float* height, const char* format, ...);
  /* [main] The width of printf-style text. Fails: 0. */
  /* 139 */ float(OV_CALL* OV_GetTextWidth)(Font* font, const char* format, ...);
  /* [main] The height of printf-style text. Fails: 0. */
  /* 140 */ float(OV_CALL* OV_GetTextHeight)(Font* font, const char* format, ...);
  /* ---- Depth, projection and render states ----------------------------------------------------------------- */
  /* [main] Sets the near plane, the distance at which 3D coordinates match pixels, and the far plane of the
     default projection. */
  /* 141 */ void(OV_CALL* OV_SetProjectionParameters)(float near_clip, float plane_distance, float far_clip);
  /* [main] Sets the depth at which 2D drawing happens. */
  /* 142 */ void(OV_CALL* OV_Set2DDepth)(float depth);
  /* [main] The 2D depth. */
  /* 143 */ float(OV_CALL* OV_Get2DDepth)(void);
  /* [main] Clears the depth target to a value; needs OV_RENDER_STATE_DEPTH_WRITE on. */
  /* 144 */ void(OV_CALL* OV_ClearDepth)(float depth);
  /* [main] Sets a boolean render state (OV_RENDER_STATE_DEPTH_TEST, _DEPTH_WRITE, _COLOR_WRITE); other ids are
     reported and ignored. */
  /* 145 */ void(OV_CALL* OV_SetRenderStateb)(int id, ov_bool value);
  /* [main] A boolean render state. */
  /* 146 */ ov_bool(OV_CALL* OV_GetRenderStateb)(int id);
  /* [main] Sets a float render state (no ids are defined; reported and ignored). */
  /* 147 */ void(OV_CALL* OV_SetRenderStatef)(int id, float value);
  /* [main] A float render state. */
  /* 148 */ float(OV_CALL* OV_GetRenderStatef)(int id);
  /* [main] Sets an integer render state (OV_RENDER_STATE_DEPTH_FUNCTION, _CULL_MODE). */
  /* 149 */ void(OV_CALL* OV_SetRenderStatei)(int id, int value);
  /* [main] An integer render state. */
  /* 150 */ int(OV_CALL* OV_GetRenderStatei)(int id);
  /* ---- Service sub-tables ---------------------------------------------------------------------------------- */
  /* Cloud storage (never null). */
  /* 151 */ const CloudServices* cloud;
  /* Leaderboards (never null). */
  /* 152 */ const LeaderboardServices* leaderboards;
  /* Achievements and integer statistics (never null). */
  /* 153 */ const AchievementServices* achievements;
  /* Statistics (never null). */
  /* 154 */ const StatisticServices* statistics;
  /* Social service (never null). */
  /* 155 */ const SocialServices* social;
  /* User-generated content (never null). */
  /* 156 */ const UGCServices* ugc;
  /* Notifications (never null). */
  /* 157 */ const NotificationServices* notifications;
  /* Shaders (never null). */
  /* 158 */ const ShaderServices* shaders;
  /* Vertex and index buffers (never null). */
  /* 159 */ const BufferServices* buffers;
} EngineServices;

#if OV_LAYOUT_32
#define OV_CHECK_SLOT(member, slot) \
  OV_CHECK_LAYOUT(offsetof(EngineServices, member) == (slot) * 4, "service slot " #slot " is " #member)
OV_CHECK_LAYOUT(sizeof(EngineServices) == OV_SERVICE_SLOTS * 4, "EngineServices is 640 bytes");
OV_CHECK_SLOT(OV_Log, 0);
OV_CHECK_SLOT(OV_LogLevel, 1);
OV_CHECK_SLOT(OV_Report, 2);
OV_CHECK_SLOT(OV_AddConsoleCommand, 3);
OV_CHECK_SLOT(OV_Sleep, 4);
OV_CHECK_SLOT(OV_GetTime, 5);
OV_CHECK_SLOT(OV_GetSystemTime, 6);
OV_CHECK_SLOT(OV_ConvertTime, 7);
OV_CHECK_SLOT(OV_GetDate, 8);
OV_CHECK_SLOT(OV_CreateMutex, 9);
OV_CHECK_SLOT(OV_DestroyMutex, 10);
OV_CHECK_SLOT(OV_LockMutex, 11);
OV_CHECK_SLOT(OV_UnlockMutex, 12);
OV_CHECK_SLOT(OV_CreateThread, 13);
OV_CHECK_SLOT(OV_GetCurrentThreadId, 14);
OV_CHECK_SLOT(OV_IsMainThread, 15);
OV_CHECK_SLOT(OV_LockMainLoop, 16);
OV_CHECK_SLOT(OV_UnlockMainLoop, 17);
OV_CHECK_SLOT(OV_IsMainLoopLocked, 18);
OV_CHECK_SLOT(OV_GetFont, 19);
OV_CHECK_SLOT(OV_LoadFont, 20);
OV_CHECK_SLOT(OV_RecreateFontAtlas, 21);
OV_CHECK_SLOT(OV_ReleaseFont, 22);
OV_CHECK_SLOT(OV_SaveFont, 23);
OV_CHECK_SLOT(OV_SetCursor, 24);
OV_CHECK_SLOT(OV_Quit, 25);
OV_CHECK_SLOT(OV_IsQuitting, 26);
OV_CHECK_SLOT(OV_HasFeature, 27);
OV_CHECK_SLOT(OV_GetProductValue, 28);
OV_CHECK_SLOT(ReinitializeWithParameters, 29);
OV_CHECK_SLOT(OV_CallExtension, 30);
OV_CHECK_SLOT(OV_CreateDirectory, 31);
OV_CHECK_SLOT(OV_RemoveDirectory, 32);
OV_CHECK_SLOT(OV_AddSearchPath, 33);
OV_CHECK_SLOT(OV_RemoveSearchPath, 34);
OV_CHECK_SLOT(OV_GetSearchPath, 35);
OV_CHECK_SLOT(OV_GetSearchPathCount, 36);
OV_CHECK_SLOT(OV_DeleteFile, 37);
OV_CHECK_SLOT(OV_OpenFile, 38);
OV_CHECK_SLOT(OV_CloseFile, 39);
OV_CHECK_SLOT(OV_ReadFile, 40);
OV_CHECK_SLOT(OV_WriteFile, 41);
OV_CHECK_SLOT(OV_FlushFile, 42);
OV_CHECK_SLOT(OV_TellFile, 43);
OV_CHECK_SLOT(OV_SeekFile, 44);
OV_CHECK_SLOT(OV_ReadFileByte, 45);
OV_CHECK_SLOT(OV_ReadFileElements, 46);
OV_CHECK_SLOT(OV_WriteFileElements, 47);
OV_CHECK_SLOT(OV_FindFiles, 48);
OV_CHECK_SLOT(OV_FreeFileList, 49);
OV_CHECK_SLOT(OV_WebRequest, 50);
OV_CHECK_SLOT(OV_WebRequestWithHeaders, 51);
OV_CHECK_SLOT(OV_CreateBuffer, 52);
OV_CHECK_SLOT(OV_FreeBuffer, 53);
OV_CHECK_SLOT(OV_Alloc, 54);
OV_CHECK_SLOT(OV_Free, 55);
OV_CHECK_SLOT(OV_PostEvent, 56);
OV_CHECK_SLOT(OV_InitEvent, 57);
OV_CHECK_SLOT(OV_GetKeyState, 58);
OV_CHECK_SLOT(OV_SetKeyState, 59);
OV_CHECK_SLOT(OV_GetAnalogValue, 60);
OV_CHECK_SLOT(OV_SetAnalogValue, 61);
OV_CHECK_SLOT(OV_GetSound, 62);
OV_CHECK_SLOT(OV_GetSoundEx, 63);
OV_CHECK_SLOT(OV_LoadSound, 64);
OV_CHECK_SLOT(OV_ReleaseSound, 65);
OV_CHECK_SLOT(OV_SetSoundVolume, 66);
OV_CHECK_SLOT(OV_PlaySound, 67);
OV_CHECK_SLOT(OV_PlaySoundEx, 68);
OV_CHECK_SLOT(OV_StopSound, 69);
OV_CHECK_SLOT(OV_SetSoundPan, 70);
OV_CHECK_SLOT(OV_SetSoundInstanceVolume, 71);
OV_CHECK_SLOT(OV_PauseSound, 72);
OV_CHECK_SLOT(OV_SetSoundLooping, 73);
OV_CHECK_SLOT(OV_SetSoundPitch, 74);
OV_CHECK_SLOT(OV_IsSoundPlaying, 75);
OV_CHECK_SLOT(OV_GetPlayingSound, 76);
OV_CHECK_SLOT(OV_SlideSoundVolume, 77);
OV_CHECK_SLOT(OV_FadeOutSound, 78);
OV_CHECK_SLOT(OV_PlayMusic, 79);
OV_CHECK_SLOT(OV_StopMusic, 80);
OV_CHECK_SLOT(OV_PauseMusic, 81);
OV_CHECK_SLOT(OV_SetMusicLooping, 82);
OV_CHECK_SLOT(OV_GetMusic, 83);
OV_CHECK_SLOT(OV_SlideMusicVolume, 84);
OV_CHECK_SLOT(OV_PushTransform, 85);
OV_CHECK_SLOT(OV_PopTransform, 86);
OV_CHECK_SLOT(OV_GetTransform, 87);
OV_CHECK_SLOT(OV_PushTransform2, 88);
OV_CHECK_SLOT(OV_PopTransform2, 89);
OV_CHECK_SLOT(OV_GetTransform2, 90);
OV_CHECK_SLOT(OV_PushViewTransform, 91);
OV_CHECK_SLOT(OV_PopViewTransform, 92);
OV_CHECK_SLOT(OV_GetViewTransform, 93);
OV_CHECK_SLOT(OV_PushProjectionTransform, 94);
OV_CHECK_SLOT(OV_PopProjectionTransform, 95);
OV_CHECK_SLOT(OV_GetProjectionTransform, 96);
OV_CHECK_SLOT(OV_GetBitmap, 97);
OV_CHECK_SLOT(OV_GetBitmapEx, 98);
OV_CHECK_SLOT(OV_LoadBitmap, 99);
OV_CHECK_SLOT(OV_ReleaseBitmap, 100);
OV_CHECK_SLOT(OV_SaveBitmap, 101);
OV_CHECK_SLOT(OV_RefreshBitmap, 102);
OV_CHECK_SLOT(OV_ResizeBitmap, 103);
OV_CHECK_SLOT(OV_SetBitmapCacheMode, 104);
OV_CHECK_SLOT(OV_CreateBitmap, 105);
OV_CHECK_SLOT(OV_SetBitmapFrame, 106);
OV_CHECK_SLOT(OV_Clear, 107);
OV_CHECK_SLOT(OV_SetScissorRectangle, 108);
OV_CHECK_SLOT(OV_ResetScissorRectangle, 109);
OV_CHECK_SLOT(OV_PushScissorRectangle, 110);
OV_CHECK_SLOT(OV_PopScissorRectangle, 111);
OV_CHECK_SLOT(OV_PushRenderTarget, 112);
OV_CHECK_SLOT(OV_PushRenderTargetWithDepth, 113);
OV_CHECK_SLOT(OV_PopRenderTarget, 114);
OV_CHECK_SLOT(OV_GetRenderTarget, 115);
OV_CHECK_SLOT(OV_SetBitmapRegion, 116);
OV_CHECK_SLOT(OV_SetBlendMode, 117);
OV_CHECK_SLOT(OV_GetBlendMode, 118);
OV_CHECK_SLOT(OV_SetTextureFilter, 119);
OV_CHECK_SLOT(OV_GetTextureFilter, 120);
OV_CHECK_SLOT(OV_SetColor, 121);
OV_CHECK_SLOT(OV_GetColor, 122);
OV_CHECK_SLOT(OV_SetAlpha, 123);
OV_CHECK_SLOT(OV_GetAlpha, 124);
OV_CHECK_SLOT(OV_SetTextFlags, 125);
OV_CHECK_SLOT(OV_SetTextWrapWidth, 126);
OV_CHECK_SLOT(OV_SetTextScale, 127);
OV_CHECK_SLOT(OV_DrawBitmap, 128);
OV_CHECK_SLOT(OV_DrawBitmapTransformed, 129);
OV_CHECK_SLOT(OV_DrawBitmapLine, 130);
OV_CHECK_SLOT(OV_DrawBitmapSection, 131);
OV_CHECK_SLOT(OV_DrawText, 132);
OV_CHECK_SLOT(OV_DrawRectangle, 133);
OV_CHECK_SLOT(OV_DrawLine, 134);
OV_CHECK_SLOT(OV_DrawVertexLine, 135);
OV_CHECK_SLOT(OV_DrawQuad, 136);
OV_CHECK_SLOT(OV_DrawTriangles, 137);
OV_CHECK_SLOT(OV_GetTextSize, 138);
OV_CHECK_SLOT(OV_GetTextWidth, 139);
OV_CHECK_SLOT(OV_GetTextHeight, 140);
OV_CHECK_SLOT(OV_SetProjectionParameters, 141);
OV_CHECK_SLOT(OV_Set2DDepth, 142);
OV_CHECK_SLOT(OV_Get2DDepth, 143);
OV_CHECK_SLOT(OV_ClearDepth, 144);
OV_CHECK_SLOT(OV_SetRenderStateb, 145);
OV_CHECK_SLOT(OV_GetRenderStateb, 146);
OV_CHECK_SLOT(OV_SetRenderStatef, 147);
OV_CHECK_SLOT(OV_GetRenderStatef, 148);
OV_CHECK_SLOT(OV_SetRenderStatei, 149);
OV_CHECK_SLOT(OV_GetRenderStatei, 150);
OV_CHECK_SLOT(cloud, 151);
OV_CHECK_SLOT(leaderboards, 152);
OV_CHECK_SLOT(achievements, 153);
OV_CHECK_SLOT(statistics, 154);
OV_CHECK_SLOT(social, 155);
OV_CHECK_SLOT(ugc, 156);
OV_CHECK_SLOT(notifications, 157);
OV_CHECK_SLOT(shaders, 158);
OV_CHECK_SLOT(buffers, 159);
OV_CHECK_LAYOUT(sizeof(CloudServices) == 4 * 4, "cloud sub-table");
OV_CHECK_LAYOUT(sizeof(LeaderboardServices) == 16 * 4, "leaderboards sub-table");
OV_CHECK_LAYOUT(sizeof(AchievementServices) == 5 * 4, "achievements sub-table");
OV_CHECK_LAYOUT(sizeof(StatisticServices) == 1 * 4, "statistics sub-table");
OV_CHECK_LAYOUT(sizeof(SocialServices) == 6 * 4, "social sub-table");
OV_CHECK_LAYOUT(sizeof(UGCServices) == 9 * 4, "ugc sub-table");
OV_CHECK_LAYOUT(sizeof(NotificationServices) == 4 * 4, "notifications sub-table");
OV_CHECK_LAYOUT(sizeof(ShaderServices) == 13 * 4, "shaders sub-table");
OV_CHECK_LAYOUT(sizeof(BufferServices) == 11 * 4, "buffers sub-table");
#undef OV_CHECK_SLOT
#endif

#endif
