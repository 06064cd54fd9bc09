// Resources of Sorvic: the dialog "MAIN_MENU" and the icon "M_ICON".
#include "platform/os_dialog.h"

extern const unsigned char TALVEK_EMBED_M_ICON_png[];
extern const unsigned int TALVEK_EMBED_M_ICON_png_size;

extern const OS_ResourceTable UPD_Resources;

// In dialog units of its font: the picture above, the one-line text and the
// two buttons below it.
static const OS_DialogControl MainMenuControls[] = {
    {OS_CTRL_DEFBUTTON, 1, "実行", WS_TABSTOP, 55, 201, 50, 16},
    {OS_CTRL_BUTTON, 2, "キャンセル", WS_TABSTOP, 126, 201, 50, 16},
    {OS_CTRL_STATIC, 1000, "", SS_CENTER, 7, 189, 216, 8},
};

static const OS_DialogTemplate Dialogs[] = {
    {"MAIN_MENU", "", WS_CHILD | WS_VISIBLE | WS_SYSMENU, 0, 0, 230, 224, nullptr, "ＭＳ Ｐゴシック", 8, 1,
     (u8)(sizeof MainMenuControls / sizeof MainMenuControls[0]), MainMenuControls},
};

static const OS_BinaryResource Binaries[] = {
    {"M_ICON", TALVEK_EMBED_M_ICON_png, TALVEK_EMBED_M_ICON_png_size},
};

const OS_ResourceTable UPD_Resources = {Dialogs, sizeof Dialogs / sizeof Dialogs[0], nullptr, 0, Binaries,
                                        sizeof Binaries / sizeof Binaries[0]};
