// Scenario files in the two script contexts: the loaders, the fetch and the
// broken-file stop.
#include <cstdio>
#include <cstring>

#include "platform/os_dialog.h"
#include "platform/os_file.h"
#include "platform/os_misc.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "script/sub_script.h"
#include "script/sub_syssave.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "shell/sys_menu.h"

// Larger files are not scenario files; they take the unreadable path.
#define SCRIPT_FILE_LIMIT (64u * 1024u * 1024u)

// Reads the whole file at path into the buffer, which grows only.  Returns
// the length read, or -1 when the file could not be opened or read whole.
static i64 ReadScript(const char* path, ScriptBuffer* buf) {
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!f) return -1;
    u32 size = OS_GetFileSize(f);
    if (size == 0xFFFFFFFFu || size > SCRIPT_FILE_LIMIT) {
        OS_CloseFile(f);
        return -1;
    }
    if (buf->Capacity < size) {
        if (buf->Allocated) OS_VirtualFree(buf->Block);
        buf->Block = (u8*)OS_VirtualAlloc(size);
        buf->Allocated = buf->Block ? 1 : 0;
        buf->Capacity = buf->Block ? size : 0;
        if (!buf->Block) {
            OS_CloseFile(f);
            return -1;
        }
    }
    u32 done = 0;
    int ok = size == 0 || OS_ReadFile(f, buf->Block, size, &done);
    OS_CloseFile(f);
    if (!ok || done != size) return -1;
    return size;
}

// The retry question.  Returns 0 after Yes; after No requests the quit and
// returns 1.
static u32 AskRetry(const char* path) {
    char text[SCRIPT_PATH_SIZE + 160];
    snprintf(text, sizeof text,
             "ERROR : SUB_LoadScr2nd : %sを読み込めません｡\n\n読み直しますか？([いいえ]を押すと終了します)", path);
    if (OS_MessageBox(0, text, GameTitle, MB_YESNO) == IDYES) return 0;
    SYS_Fatal(nullptr);
    return 1;
}

// What LoadInto did.
enum { LOAD_RETRY, LOAD_DONE, LOAD_QUIT };

// Reads the scene's file into a context (both loaders).  On failure the
// context holds no file (length 0), so nothing of an earlier one can run.
static u32 LoadInto(u16 scene, char* keptPath, ScriptBuffer* buf, u8** base, u32* length) {
    // TxtFolder + "SEEN%04d.TXT"; a path that does not fit cannot be read.
    int n = snprintf(keptPath, SCRIPT_PATH_SIZE, "%sSEEN%04u.TXT", TxtFolder, (unsigned)scene);
    i64 size = n > 0 && n < SCRIPT_PATH_SIZE ? ReadScript(keptPath, buf) : -1;
    *base = buf->Block;
    if (size < 0) {
        *length = 0;
        u32 r = AskRetry(keptPath) ? LOAD_QUIT : LOAD_RETRY;
        ScriptLoadQuit = r == LOAD_QUIT;
        return r;
    }
    *length = (u32)size;
    ScriptLoadQuit = 0;
    return LOAD_DONE;
}

u32 SUB_LoadScr(void) {
    u32 r = LoadInto(SceneNumber, ScriptPath, &ScriptFileBuffer, &ScriptBase, &ScriptLength);
    if (r == LOAD_RETRY) return 0;
    if (r == LOAD_DONE) {
        SUB_LoadReadFlags();
        SYS_UpdateTitleMenu();
        MsgAlreadyRead = 0;
    }
    return 1;
}

u32 SUB_LoadScr2nd(void) {
    u32 r = LoadInto(SceneNumber2nd, ScriptPath2nd, &ScriptFileBuffer2nd, &ScriptBase2nd, &ScriptLength2nd);
    if (r == LOAD_RETRY) return 0;
    if (r == LOAD_DONE) SysScriptLoaded = 1;
    return 1;
}

u32 SUB_LoadScene(u32 context) {
    if (context) {
        while (!SUB_LoadScr2nd()) {
        }
    } else {
        while (!SUB_LoadScr()) {
        }
    }
    return !ScriptLoadQuit;
}

void SUB_ScriptFatal(u32 context) {
    if (ScriptFault) return;
    ScriptFault = 1;
    char text[SCRIPT_PATH_SIZE + 64];
    snprintf(text, sizeof text, "ERROR : %s : %sが壊れています｡", context ? "SUB_LoadScr2nd" : "SUB_LoadScr",
             context ? ScriptPath2nd : ScriptPath);
    SYS_Fatal(text);
}

u32 SUB_ValidTarget(u32 context, u32 t) { return t >= 2 && t <= (context ? ScriptLength2nd : ScriptLength); }

u32 SUB_FetchOpcode(u32 context) {
    if (ScriptFault) return SUB_FETCH_FAILED;
    u32* pc = context ? &ScriptPc2nd : &ScriptPc;
    u32 length = context ? ScriptLength2nd : ScriptLength;
    const u8* base = context ? ScriptBase2nd : ScriptBase;
    if (*pc < 2 || (u64)*pc + 2 > length) {
        SUB_ScriptFatal(context);
        return SUB_FETCH_FAILED;
    }
    u32 op = (u32)base[*pc] << 8 | base[*pc + 1];
    *pc += 2;
    return op;
}

u32 SUB_StepContext(u32 context) {
    if (context) {
        PrevOpcode2nd = CurOpcode2nd;
    } else {
        PrevOpcode = CurOpcode;
    }
    u32 op = SUB_FetchOpcode(context);
    if (op == SUB_FETCH_FAILED) return 0;
    if (context) {
        CurOpcode2nd = (u16)op;
    } else {
        CurOpcode = (u16)op;
    }
    ScriptContext = context;
    OpcodeTable[op]();
    return 1;
}
