// Menus, dialog templates and pictures of TALVEK35.
#include "platform/os_dialog.h"

extern const unsigned char TALVEK_EMBED_talvek35_png[];
extern const unsigned int TALVEK_EMBED_talvek35_png_size;
extern const unsigned char TALVEK_EMBED_banner_png[];
extern const unsigned int TALVEK_EMBED_banner_png_size;

// The window menu: one row of commands.
static const OS_MenuItemTemplate MainMenuItems[] = {
    {11, "終了(&X)"}, {12, "ﾀｲﾄﾙ(&T)"}, {13, "ﾌﾙｽｸﾘｰﾝ(&W)"},       {14, "早送り(&G)"},
    {15, "ｾｰﾌﾞ(&S)"}, {16, "ﾛｰﾄﾞ(&L)"}, {17, "ｵｰﾄ/[ﾏﾆｭｱﾙ](&A)"}, {18, "設定(&O)"},
};

// The full-screen menu bar: the same commands, "back to the window" in
// place of full screen.
static const OS_MenuItemTemplate FullScreenMenuItems[] = {
    {20, "終了(&X)"}, {21, "ﾀｲﾄﾙ(&T)"}, {22, "ｳｨﾝﾄﾞｳ(&W)"},         {23, "早送り(&G)"},
    {24, "ｾｰﾌﾞ(&S)"}, {25, "ﾛｰﾄﾞ(&L)"}, {26, "ｵｰﾄ/[ﾏﾆｭｱﾙ](&A)"}, {27, "設定(&O)"},
};

static const OS_MenuTemplate Menus[] = {
    {"Talvek35", 8, MainMenuItems},
    {"TALVEK35MENU", 8, FullScreenMenuItems},
};

// The confirmation dialogs: their procedures place the controls.
#define QUESTION_STYLE (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
static const OS_DialogControl EndControls[] = {
    {OS_CTRL_STATIC, 30, "終了しますか？", SS_CENTER, 0, 0, 0, 0},
    {OS_CTRL_BUTTON, 31, "はい", WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_DEFBUTTON, 32, "いいえ", WS_TABSTOP, 0, 0, 0, 0},
};
static const OS_DialogControl RestartControls[] = {
    {OS_CTRL_STATIC, 40, "タイトルに戻りますか？", SS_CENTER, 0, 0, 0, 0},
    {OS_CTRL_BUTTON, 41, "はい", WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_DEFBUTTON, 42, "いいえ", WS_TABSTOP, 0, 0, 0, 0},
};

// The disc question of the sound executors: its procedure places the controls.
static const OS_DialogControl DiscErrorControls[] = {
    {OS_CTRL_STATIC, 70, "ゲームディスクが見つかりません", SS_CENTER, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 71,
     "ゲームディスクを入れて［ディスクを確認する］ボタンを押すか、［終了する］ボタンを押してゲームを終了して下さい。",
     SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 72, "※ ご注意 ※", SS_CENTER, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 73,
     "ディスクを入れてから確認できるまで、時間がかかる場合があります。［ディスクを確認する］ボタンを押しても、"
     "またこのメッセージが表示される場合は、数秒待ってから再度押してみて下さい。",
     SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_DEFBUTTON, 74, "ディスクを確認する", WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_BUTTON, 75, "終了する", WS_TABSTOP, 0, 0, 0, 0},
};

static const OS_DialogTemplate Dialogs[] = {
    {"END", "終了", QUESTION_STYLE, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 3, EndControls},
    {"RESTART", "タイトルに戻る", QUESTION_STYLE, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 3, RestartControls},
    // The full-screen menu bar: a strip at the top of the screen that its
    // procedure sizes, holding only its menu.
    {"FULLSCREENMENU", "", WS_POPUP | WS_BORDER, 0, 0, 0, 0, "TALVEK35MENU", nullptr, 0, 0, 0, nullptr},
    {"DISCERROR", "ディスクエラー", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 6,
     DiscErrorControls},
};

static const OS_BinaryResource Binaries[] = {
    {"Talvek35", TALVEK_EMBED_talvek35_png, TALVEK_EMBED_talvek35_png_size},
    {"BMP_BUNNER", TALVEK_EMBED_banner_png, TALVEK_EMBED_banner_png_size},
};

extern const OS_ResourceTable SYS_Resources;
const OS_ResourceTable SYS_Resources = {
    Dialogs, sizeof Dialogs / sizeof Dialogs[0], Menus,    sizeof Menus / sizeof Menus[0],
    Binaries, sizeof Binaries / sizeof Binaries[0],
};
