// Menus, dialog templates and pictures of TALVEK35.
#include "platform/os_dialog.h"

// Describes the menus, dialogs and pictures of one program as constant tables and publishes them
// through the single object SYS_Resources; no function is defined here. The tables build on one
// another: item and control arrays come first, the menu and dialog templates point at them with a
// count, and the resource table at the end gathers the templates and the embedded pictures. Some
// links are made by name instead of by pointer: the full-screen strip names its menu, and a
// picture control of the settings dialog names its picture. Such strings must stay equal on both
// sides, because the compiler does not check them.
extern const unsigned char TALVEK_EMBED_talvek35_png[];
// The size is a variable of its own because the array is declared without a bound, so sizeof
// cannot be applied to it here. The same holds for the two pairs below.
extern const unsigned int TALVEK_EMBED_talvek35_png_size;
extern const unsigned char TALVEK_EMBED_banner_png[];
extern const unsigned int TALVEK_EMBED_banner_png_size;
extern const unsigned char TALVEK_EMBED_dlginf_png[];
extern const unsigned int TALVEK_EMBED_dlginf_png_size;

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

// Each entry is a name, an item count and the items. The 8 is written by hand and must follow the
// array when a command is added or removed. The same command has a different id in each menu, nine
// higher in the second: 終了 is 11 and 20, 設定 is 18 and 27. Code that handles a command therefore
// has to know both ids. The name "TALVEK35MENU" is repeated in the FULLSCREENMENU dialog below.
static const OS_MenuTemplate Menus[] = {
    {"Talvek35", 8, MainMenuItems},
    {"TALVEK35MENU", 8, FullScreenMenuItems},
};

// The confirmation dialogs: their procedures place the controls.
#define QUESTION_STYLE (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
// The default button is いいえ (no), so the preselected answer is the one that does not quit. Dialogs
// gives the length of this array as a plain 3, which must change with it.
static const OS_DialogControl EndControls[] = {
    {OS_CTRL_STATIC, 30, "終了しますか？", SS_CENTER, 0, 0, 0, 0},
    {OS_CTRL_BUTTON, 31, "はい", WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_DEFBUTTON, 32, "いいえ", WS_TABSTOP, 0, 0, 0, 0},
};
// Built like the quit question with ids ten higher (40 to 42 for 30 to 32), and again "no" is the
// default button.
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

// The settings dialog: 107 controls of size 0 that its procedure places and
// shows page by page.  The radio buttons are plain ones: the procedure checks
// and clears them.
#define SYS_OPTION_WEB_PAGE "https://talvek.example/"
// The ids run in blocks with gaps between them: 100 to 117, 150 to 183, 250 to 271, 300 to 329 and
// 350 to 352, which makes 18 + 34 + 22 + 30 + 3 = 107. A slider row takes five ids in a row:
// label, low end, trackbar, high end, edit field, as in 151 to 155 with the trackbar at 153. The
// volume controls exist twice, 250 to 271 again as 300 to 321 (the ＢＧＭ trackbar is 264 and 314);
// only the second set goes on with the voice controls, 322 to 329. The button 適用 (apply) starts
// disabled.
static const OS_DialogControl OptionControls[] = {
    {OS_CTRL_DEFBUTTON, 100, "OK", WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_BUTTON, 101, "ｷｬﾝｾﾙ", WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_BUTTON, 102, "適用", WS_DISABLED | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_BUTTON, 103, "初期化", WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_TAB, 104, nullptr, WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 105, "まだ読んでいないメッセージの早送り", 0, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 106, "読み逃さないように、早送りできなくする", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 107, "早送りできるようにする", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 108, "「早送りする」モードで選択画面になったら…", 0, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 109, "「早送りする」モードを終了する", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 110, "「早送りする」モードを継続する", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 111, "起動時の表示モード", 0, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 112, "前回終了時のモード", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 113, "ウィンドウ", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 114, "フルスクリーン", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 115, "雪の表示方法", 0, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 116, "アニメーション", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 117, "静止画", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 150, "文字表示速度", 0, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 151, "表示間隔", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 152, "速", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 153, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 154, "遅", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 155, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 156, "自動送り", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 157, "速", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 158, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 159, "遅", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 160, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 161, "背景色", 0, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 162, "Ｒｅｄ", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 163, "淡", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 164, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 165, "濃", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 166, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 167, "Ｇｒｅｅｎ", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 168, "淡", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 169, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 170, "濃", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 171, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 172, "Ｂｌｕｅ", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 173, "淡", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 174, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 175, "濃", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 176, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 177, "透明度", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 178, "淡", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 179, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 180, "濃", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 181, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 182, "フォント", 0, 0, 0, 0, 0},
    {OS_CTRL_COMBOBOX, 183, nullptr, CBS_SORT | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 250, "システムボリューム", 0, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 251, "マスター", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 252, "小", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 253, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 254, "大", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 255, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 256, "ＷＡＶＥ", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 257, "小", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 258, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 259, "大", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 260, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 261, "ゲームボリューム", 0, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 262, "ＢＧＭ", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 263, "小", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 264, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 265, "大", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 266, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 267, "効果音", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 268, "小", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 269, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 270, "大", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 271, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 300, "システムボリューム", 0, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 301, "マスター", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 302, "小", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 303, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 304, "大", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 305, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 306, "ＷＡＶＥ", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 307, "小", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 308, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 309, "大", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 310, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 311, "ゲームボリューム", 0, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 312, "ＢＧＭ", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 313, "小", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 314, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 315, "大", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 316, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 317, "効果音", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 318, "小", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 319, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 320, "大", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 321, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 322, "声", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 323, "小", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_TRACKBAR, 324, nullptr, WS_TABSTOP | TBS_AUTOTICKS, 0, 0, 0, 0},
    {OS_CTRL_STATIC, 325, "大", SS_LEFT, 0, 0, 0, 0},
    {OS_CTRL_EDIT, 326, "", ES_CENTER | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 327, "声を出力する時のＢＧＭと効果音", 0, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 328, "声を聞きやすくするためにボリュームを下げる", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_RADIO, 329, "ボリュームはそのまま", BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {OS_CTRL_PICTURE, 350, "BMP_DLGINF", 0, 0, 0, 0, 0},
    {OS_CTRL_GROUPBOX, 351, SYS_OPTION_WEB_PAGE, SS_CENTER, 0, 0, 0, 0},
    {OS_CTRL_BUTTON, 352, "", WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
};

// The last two values of an entry are the number of controls and their array. The numbers are
// literals: one too large would describe controls beyond the end of the array, one too small would
// leave out the last ones. DISCERROR has 6 for the ids 70 to 75. It also lacks the WS_SYSMENU that
// QUESTION_STYLE gives the questions and the settings, so its style asks for no close box in the
// title bar and the choice is left to its two buttons.
static const OS_DialogTemplate Dialogs[] = {
    {"END", "終了", QUESTION_STYLE, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 3, EndControls},
    {"RESTART", "タイトルに戻る", QUESTION_STYLE, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 3, RestartControls},
    // The full-screen menu bar: a strip at the top of the screen that its
    // procedure sizes, holding only its menu.
    {"FULLSCREENMENU", "", WS_POPUP | WS_BORDER, 0, 0, 0, 0, "TALVEK35MENU", nullptr, 0, 0, 0, nullptr},
    {"DISCERROR", "ディスクエラー", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 6,
     DiscErrorControls},
    {"OPTION", "設定", QUESTION_STYLE, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 107, OptionControls},
};

// Each entry ties a name to the bytes and the size of one embedded picture, and both must come
// from the same picture. The names are keys and need not resemble the symbols: "BMP_DLGINF" is the
// text of picture control 350, so renaming it here means renaming it there. "Talvek35" is also the
// name of a menu, but that one stands in a different table.
static const OS_BinaryResource Binaries[] = {
    {"Talvek35", TALVEK_EMBED_talvek35_png, TALVEK_EMBED_talvek35_png_size},
    {"BMP_BUNNER", TALVEK_EMBED_banner_png, TALVEK_EMBED_banner_png_size},
    {"BMP_DLGINF", TALVEK_EMBED_dlginf_png, TALVEK_EMBED_dlginf_png_size},
};

// A const object at namespace scope is private to its source file in C++ unless it was declared
// extern first. Without this line the definition below could not be linked to from other files.
extern const OS_ResourceTable SYS_Resources;
// The arrays above are static, so other files reach them only through this object. Its counts are
// computed from the arrays, here 5 dialogs, 2 menus and 3 pictures, so a new entry in one of those
// three tables needs no change here, unlike the handwritten counts inside the menu and dialog
// entries.
const OS_ResourceTable SYS_Resources = {
    Dialogs, sizeof Dialogs / sizeof Dialogs[0], Menus,    sizeof Menus / sizeof Menus[0],
    Binaries, sizeof Binaries / sizeof Binaries[0],
};
