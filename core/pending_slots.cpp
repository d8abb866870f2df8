// Slots whose subsystem is not built yet: each holds a placeholder of the slot's exact type
// (core/base/slots.h), so a program calling it gets 0, false or null and one log line. When a
// subsystem arrives, its block below moves into that subsystem's own fill function, next to the
// code that implements the slots.
#include "core/base/slots.h"
#include "core/service_table.h"

namespace {

// The sub-tables of the online services and of the shaders, filled with placeholders.
CloudServices cloud;
LeaderboardServices leaderboards;
AchievementServices achievements;
StatisticServices statistics;
SocialServices social;
UGCServices ugc;
NotificationServices notifications;
ShaderServices shaders;

}  // namespace

void OVI_FillPendingSlots(EngineServices* table) {
  // Fonts and text (19-23, 125-127, 132, 138-140).
  PLACEHOLDER(table, OV_GetFont);
  PLACEHOLDER(table, OV_LoadFont);
  PLACEHOLDER(table, OV_RecreateFontAtlas);
  PLACEHOLDER(table, OV_ReleaseFont);
  PLACEHOLDER(table, OV_SaveFont);
  PLACEHOLDER(table, OV_SetTextFlags);
  PLACEHOLDER(table, OV_SetTextWrapWidth);
  PLACEHOLDER(table, OV_SetTextScale);
  PLACEHOLDER(table, OV_DrawText);
  PLACEHOLDER(table, OV_GetTextSize);
  PLACEHOLDER(table, OV_GetTextWidth);
  PLACEHOLDER(table, OV_GetTextHeight);

  // Bitmap frames (106): frame sequences come with the texture atlases.
  PLACEHOLDER(table, OV_SetBitmapFrame);

  // The online services' sub-tables (151-157).
  SUB_PLACEHOLDER(cloud, IsAvailable, 0);
  SUB_PLACEHOLDER(cloud, Write, 1);
  SUB_PLACEHOLDER(cloud, Read, 2);
  SUB_PLACEHOLDER(cloud, Remove, 3);
  SUB_PLACEHOLDER(leaderboards, SubmitScore, 4);
  SUB_PLACEHOLDER(leaderboards, RequestScores, 5);
  SUB_PLACEHOLDER(leaderboards, RequestScoresAroundUser, 6);
  SUB_PLACEHOLDER(leaderboards, Operation14, 7);
  SUB_PLACEHOLDER(leaderboards, Operation15, 8);
  SUB_PLACEHOLDER(leaderboards, GetPlayerId, 9);
  SUB_PLACEHOLDER(leaderboards, GetLoginState, 10);
  SUB_PLACEHOLDER(leaderboards, Login, 11);
  SUB_PLACEHOLDER(leaderboards, Operation10, 12);
  SUB_PLACEHOLDER(leaderboards, Operation11, 13);
  SUB_PLACEHOLDER(leaderboards, GetCategoryCount, 14);
  SUB_PLACEHOLDER(leaderboards, GetCategoryId, 15);
  SUB_PLACEHOLDER(leaderboards, GetCategoryIndex, 16);
  SUB_PLACEHOLDER(leaderboards, IsLowestScoreFirst, 17);
  SUB_PLACEHOLDER(leaderboards, Nothing, 18);
  SUB_PLACEHOLDER(leaderboards, GetCategoryValue, 19);
  SUB_PLACEHOLDER(achievements, Unlock, 20);
  SUB_PLACEHOLDER(achievements, Operation7, 21);
  SUB_PLACEHOLDER(achievements, Operation8, 22);
  SUB_PLACEHOLDER(achievements, SetStatInt, 23);
  SUB_PLACEHOLDER(achievements, GetStatInt, 24);
  SUB_PLACEHOLDER(statistics, Operation6, 25);
  SUB_PLACEHOLDER(social, IsAvailable, 26);
  SUB_PLACEHOLDER(social, Login, 27);
  SUB_PLACEHOLDER(social, Logout, 28);
  SUB_PLACEHOLDER(social, RequestFriends, 29);
  SUB_PLACEHOLDER(social, SetScore, 30);
  SUB_PLACEHOLDER(social, GetProfilePicture, 31);
  SUB_PLACEHOLDER(ugc, IsAvailable, 32);
  SUB_PLACEHOLDER(ugc, RefreshSubscriptions, 33);
  SUB_PLACEHOLDER(ugc, IsSubscriptionListReady, 34);
  SUB_PLACEHOLDER(ugc, GetSubscribedItemCount, 35);
  SUB_PLACEHOLDER(ugc, GetSubscribedItem, 36);
  SUB_PLACEHOLDER(ugc, Subscribe, 37);
  SUB_PLACEHOLDER(ugc, Unsubscribe, 38);
  SUB_PLACEHOLDER(ugc, CreateOrUpdate, 39);
  SUB_PLACEHOLDER(ugc, OpenWorkshop, 40);
  SUB_PLACEHOLDER(notifications, IsAvailable, 41);
  SUB_PLACEHOLDER(notifications, RegisterForNotifications, 42);
  SUB_PLACEHOLDER(notifications, RemoveAllLocalNotifications, 43);
  SUB_PLACEHOLDER(notifications, SetLocalNotification, 44);
  table->cloud = &cloud;
  table->leaderboards = &leaderboards;
  table->achievements = &achievements;
  table->statistics = &statistics;
  table->social = &social;
  table->ugc = &ugc;
  table->notifications = &notifications;

  // The shaders' sub-table (158).
  SUB_PLACEHOLDER(shaders, MaximumTextureSize, 45);
  SUB_PLACEHOLDER(shaders, GetShader, 46);
  SUB_PLACEHOLDER(shaders, GetPixelConstantIndex, 47);
  SUB_PLACEHOLDER(shaders, GetUserValue, 48);
  SUB_PLACEHOLDER(shaders, GetVertexConstantIndex, 49);
  SUB_PLACEHOLDER(shaders, GetPixelTextureIndex, 50);
  SUB_PLACEHOLDER(shaders, ReloadShader, 51);
  SUB_PLACEHOLDER(shaders, SetShader, 52);
  SUB_PLACEHOLDER(shaders, SetPixelConstant, 53);
  SUB_PLACEHOLDER(shaders, SetVertexConstant, 54);
  SUB_PLACEHOLDER(shaders, SetTextureAddressing, 55);
  SUB_PLACEHOLDER(shaders, SetTextureFilter, 56);
  SUB_PLACEHOLDER(shaders, SetTexture, 57);
  table->shaders = &shaders;
}
