// Random scenario bytes through the message, name, page and choice commands
// with the demo's message geometry, each command followed by the message
// window's drawing, the page end and the backlog's steps: no text, name,
// choice or drawing may reach outside its buffer.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/disp_message.h"
#include "platform/headless/os_headless.h"
#include "platform/os_gdi.h"
#include "script/sub_globals.h"
#include "script/sub_script.h"
#include "shell/sys_config.h"
#include "shell/sys_globals.h"
#include "../test_temp.h"

// fontconfig keeps its configuration through offsets that the leak checker
// cannot follow; what it allocates while loading it is not the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

static std::string Dir;
static std::vector<u32> Back(640 * 480), Cache(640 * 480), Icon;
static std::vector<u8> TextMap, NameMap;

static std::vector<u8> ReadAll(const std::string& path) {
    std::vector<u8> b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return b;
    b.resize(1 << 20);
    b.resize(fread(b.data(), 1, b.size(), f));
    fclose(f);
    return b;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Dir = TEST_MakeProcessTempDir("talvek-fuzz-message");
    if (Dir.empty() || system(("mkdir -p '" + Dir + "/TXT'").c_str()) != 0) abort();
    HL_Reset();
    SYS_ResetGlobals();
    // The demo's configuration (a seed of the configuration fuzzer).
    std::string src = __FILE__;
    std::vector<u8> dat = ReadAll(src.substr(0, src.rfind('/')) + "/seeds/dat/demo.dat");
    if (dat.empty() || !SYS_ParseConfig(dat.data(), (u32)dat.size())) abort();
    BackBuffer = Back.data();
    LayerCache = Cache.data();
    TextMap.resize(TextCoverageBytes);
    NameMap.resize(NameCoverageBytes);
    Icon.resize(WaitIconSaveBytes / 4);
    TextCoverage = TextMap.data();
    NameCoverage = NameMap.data();
    WaitIconSave = Icon.data();
    // The glyph device as start-up makes it.
    GlyphDC = OS_CreateCompatibleDC(0);
    DISP_MakeGlyphBitmap();
    MessageFont = OS_CreateFont(MessageFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10,
                                "ＭＳ ゴシック");
    // Fonts are found and opened here, once, not inside the first input.
    DISP_SelectGlyphDevice();
    OS_TextOutA(GlyphDC, 0, 0, "あ", 2);
    snprintf(TxtFolder, sizeof TxtFolder, "%s/TXT/", Dir.c_str());
    snprintf(GameTitle, sizeof GameTitle, "Fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SUB_ResetGlobals();
    DISP_ResetGlobals();
    Quitting = 0;
    SUB_FillOpcodeTable();
    SUB_WindowLayout();
    WindowOpacity = 70;
    SUB_WindowColor();
    char path[512];
    snprintf(path, sizeof path, "%s/TXT/SEEN0000.TXT", Dir.c_str());
    FILE* f = fopen(path, "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    SceneNumber = 0;
    ScriptPc = 2;
    SUB_LoadScene(0);
    HL_SetTime(1000);
    for (int step = 0; step < 300 && !ScriptFault && Quitting == 0 && ScriptPc < ScriptLength; step++) {
        SUB_StepContext(0);
        NowMs += 37;
        TextSpeed = step & 1 ? 0 : 30;
        HoldSkip = (step & 7) == 3;
        if (BacklogActive && (step & 7) == 0) SUB_BacklogNext();
        DISP_RestoreWindowBack();
        DISP_DrawNamePlate();
        DISP_RestoreTextBack();
        DISP_DrawMessageText();
        DISP_DrawWaitIcon();
        if (ChoiceActive) {
            ChoiceHover = (u8)(step % 12);
            DISP_RestoreChoices();
            DISP_DrawChoices();
        }
        if ((step & 3) == 1) SUB_PageNext();
        if ((step & 15) == 5) SUB_BacklogBack();
        BacklogBackOnce = BacklogFwdOnce = 0;
    }
    // What the broken-file stops left behind.
    HL_TakeMessageBoxes();
    OS_MSG m;
    while (OS_PeekMessage(&m, PM_REMOVE)) {
    }
    return 0;
}
