// The state of the menu items that follow the game: Title, Save, Load and
// Auto/Manual, in the window menu and in the full-screen menu bar alike.
#pragma once

#include "shared/types.h"

// Item ids of the window menu ...
#define MENU_QUIT 11
#define MENU_TITLE 12
#define MENU_FULLSCREEN 13
#define MENU_SKIP 14
#define MENU_SAVE 15
#define MENU_LOAD 16
#define MENU_AUTO 17
#define MENU_SETTINGS 18
// ... and of the full-screen menu bar, which carries the same commands.
#define FSMENU_QUIT 20
#define FSMENU_TITLE 21
#define FSMENU_WINDOW 22
#define FSMENU_SKIP 23
#define FSMENU_SAVE 24
#define FSMENU_LOAD 25
#define FSMENU_AUTO 26
#define FSMENU_SETTINGS 27
// The Auto/Manual item's place in both menus, and its texts with auto mode
// on and off.
#define MENU_AUTO_POSITION 6
#define MENU_AUTO_ON_TEXT "[ｵｰﾄ]/ﾏﾆｭｱﾙ(&A)"
#define MENU_AUTO_OFF_TEXT "ｵｰﾄ/[ﾏﾆｭｱﾙ](&A)"

// Each works on the full-screen menu bar while FullScreen is 1 and on the
// window menu otherwise, and asks the idle pass to redraw the bar.  Callers
// hold GameLock (either thread).
//   Title: enabled unless a title, save or load request waits, a system
//   scene runs, the backlog is shown, or the scene is the title scene or one
//   of the configuration's scenes without a way back to the title.
void SYS_UpdateTitleMenu(void);
//   Save and Load (and SaveLoadEnabled): enabled under the same conditions
//   and the menu lock, while a message can be saved (the window shows a
//   waiting page, or a choice waits).
void SYS_UpdateSaveLoadMenu(void);
//   Auto/Manual: while auto mode is on, the item shows "[ｵｰﾄ]/ﾏﾆｭｱﾙ(&A)".
void SYS_UpdateAutoMenu(void);
// The scene is the title scene or one of the configuration's scenes
// without a way back to the title.
u32 SYS_InTitleScene(void);
// The window menu at start-up: the items whose targets the program cannot
// reach are greyed.
void SYS_InitMainMenu(void);
