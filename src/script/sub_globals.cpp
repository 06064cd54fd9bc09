// Global state of the scenario script machine, with its initial values.
#include "script/sub_globals.h"

#include "platform/os_misc.h"
#include "script/sub_script.h"

// Gives the script machine's global state its storage and can return it to its starting values.
// The variable lists live in the header as macros and are expanded here twice, once to define and
// once to reset, so a new group needs a line in both places. A reset first releases the heap
// blocks, because afterwards their pointers would be lost.
SUB_GLOBALS_CONTEXT(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_WAITS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_VARIABLES(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_SETTINGS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_SYSSAVE(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_MESSAGE(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_LOAD(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_LOADER(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_OPERANDS(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_FLOW(TALVEK_DEFINE_G, TALVEK_DEFINE_A)
SUB_GLOBALS_TEXT(TALVEK_DEFINE_G, TALVEK_DEFINE_A)

static void FreeBuffer(ScriptBuffer* b) {
    // A block whose Allocated flag is 0 is only forgotten, not freed.
    if (b->Allocated) OS_VirtualFree(b->Block);
    b->Block = nullptr;
    b->Capacity = 0;
    b->Allocated = 0;
}

void SUB_FreeScriptMemory(void) {
    FreeBuffer(&ScriptFileBuffer);
    FreeBuffer(&ScriptFileBuffer2nd);
    ScriptBase = ScriptBase2nd = nullptr;
    // With a length of 0, CMD_IF refuses any expression instead of reading through the null base.
    ScriptLength = ScriptLength2nd = 0;
    SysScriptLoaded = 0;
    OS_VirtualFree(SaveSnapshot);
    SaveSnapshot = nullptr;
    SnapshotCapacity = SnapshotLength = 0;
    OS_VirtualFree(IfExprBuffer.Work);
    OS_VirtualFree(IfExprBuffer.Temp);
    // Capacity must drop to 0 with the pointers, or GrowExprBuffers would report the freed buffers
    // as large enough.
    IfExprBuffer = IfExprBufferRec{};
}

void SUB_ResetGlobals(void) {
    // Blocks the machine allocated go back before their pointers are cleared.
    SUB_FreeScriptMemory();
    SUB_GLOBALS_CONTEXT(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_WAITS(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_VARIABLES(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_SETTINGS(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_SYSSAVE(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_MESSAGE(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_LOAD(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_LOADER(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_OPERANDS(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_FLOW(TALVEK_RESET_G, TALVEK_RESET_A)
    SUB_GLOBALS_TEXT(TALVEK_RESET_G, TALVEK_RESET_A)
}
