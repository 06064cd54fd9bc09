// The frames the headless back end composes for a game: start-up on the
// game folder, then the frame loop and the idle pass driven on the test
// clock, writing the presented picture each time the scenario rests in a
// timed wait with nothing on its layers moving, once per wait, and last when
// it offers a choice (which no one makes) over a still picture.  The desktop
// tests compare these with screenshots of the real window.
//
//   talvek-frames GAME_FOLDER OUT_FOLDER [SECONDS [CHOICES]]
//
// Writes OUT_FOLDER/rest_NN.rgb (640 by 480, top-down rows, red, green,
// blue: the back buffer's alpha byte is dropped) and prints one line per
// frame, "rest_NN.rgb MS", with the game time of the rest.
//
// With CHOICES (choice numbers from 0, separated by commas) the game is
// played instead: each choice menu, once its bars are drawn over a still
// picture with none highlighted, is written as menu_NN.rgb and gets the
// next choice ("menu_NN.rgb MS CHOICE Y0 Y1 ...": the choice made and the
// middle row of each bar); each page, once wholly shown with the wait icon
// at its first frame (the one that shows longest), is written as
// page_NN.rgb and then ended as a click ends it.  The run ends when the
// program quits.  Sounds are not
// played: each request is dropped as a failed one is, so no script waits
// for one.  The
// registry is the one XDG_CONFIG_HOME names, as for the real program.
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/disp_globals.h"
#include "graphics/disp_message.h"
#include "platform/headless/os_headless.h"
#include "platform/os_file.h"
#include "platform/os_thread.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "sound/snd_globals.h"

namespace {

bool WriteFrame(const char* path) {
    i32 w = 0, h = 0;
    const std::vector<u32>& image = HL_FrontImage(&w, &h);
    if (w != 640 || h != 480 || image.size() < 640u * 480u) return false;
    std::vector<u8> rgb;
    rgb.reserve(640 * 480 * 3);
    for (u32 p : image) {
        rgb.push_back((u8)(p >> 16));
        rgb.push_back((u8)(p >> 8));
        rgb.push_back((u8)p);
    }
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return fclose(f) == 0 && ok;
}

// The scenario waits out a timed wait while nothing of it moves or loads,
// and the layer cache holds the still picture: the render pass that stored
// it presented the whole picture that the window shows for the rest of the
// wait.
bool Resting(void) {
    return TimeWait.Active && LayerCacheValid && !LayersAnimating && !ImageLoadBusy && !MaskLoadBusy &&
           !LayerFlipBusy;
}

// One iteration of the frame loop and one idle pass; false (and the box's
// caption on stderr) when the game showed a message box.
bool Step(void) {
    SYS_GameFrame();
    SYS_IdlePass();
    for (const HL_MessageBoxRecord& b : HL_TakeMessageBoxes()) {
        fprintf(stderr, "message: %s\n", b.caption.c_str());
        return false;
    }
    return true;
}

// A choice menu's bars are drawn over a still picture.
bool MenuShown(void) { return ChoiceActive && !ChoiceRedraw && LayerCacheValid && !LayersAnimating; }

// A page waits, wholly shown, over a still picture, and the wait icon's
// first frame has just been presented.
bool PageResting(void) {
    return PageWait && !MsgTextWait && TextCellsShown == TextCellsDrawn && WaitIconOn && WaitIconSaved &&
           WaitIconFrame == 0 && WaitIconChanged && LayerCacheValid && !LayersAnimating && !BacklogActive;
}

// The game played with the given choices (see above).
int Play(const char* outFolder, u32 limit, const char* choices) {
    u32 pages = 0, menus = 0;
    const char* next = choices;
    while (NowMs < limit && !Quitting) {
        if (!Step()) return 1;
        // As the window procedure does, under GameLock (the sound threads
        // take it too).
        OS_EnterCriticalSection(&GameLock);
        if (MenuShown() && *next) {
            char path[600];
            snprintf(path, sizeof path, "%s/menu_%02u.rgb", outFolder, ++menus);
            if (!WriteFrame(path)) return 1;
            u8 c = (u8)atoi(next);
            while (*next && *next != ',') next++;
            if (*next) next++;
            printf("menu_%02u.rgb %u %u", menus, NowMs, c);
            for (u32 i = 0; i < ChoiceCount && i < CHOICE_MAX; i++)
                printf(" %d", (ChoiceRow[i].TopY + ChoiceRow[i].BottomY) / 2);
            printf("\n");
            fflush(stdout);
            // As the keyboard makes a choice.
            ChoicePressIndex = ChoiceUnderCursor = c;
            SUB_ChoiceRelease();
        } else if (PageResting()) {
            char path[600];
            snprintf(path, sizeof path, "%s/page_%02u.rgb", outFolder, ++pages);
            if (!WriteFrame(path)) return 1;
            printf("page_%02u.rgb %u\n", pages, NowMs);
            fflush(stdout);
            SUB_PageNext();
        }
        OS_LeaveCriticalSection(&GameLock);
    }
    return Quitting && pages ? 0 : 1;
}

// Serves a sound request by playing nothing: the request is dropped.
void NoSound(u32 k) {
    SndChannel& c = SndChannels[k];
    for (u32 kind = 0; kind < SND_REQ_KIND_COUNT; kind++)
        if (kind != SND_REQ_STOP) c.*SndRequestKinds[kind].Latched = 0;
    c.Busy = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: talvek-frames GAME_FOLDER OUT_FOLDER [SECONDS]\n");
        return 2;
    }
    u32 limit = argc > 3 ? (u32)atoi(argv[3]) * 1000u : 60000u;
    HL_Reset();
    if (!OS_SetProgramFolder(argv[1], "TALVEK35.EXE")) return 1;
    if (SYS_StartUp(nullptr, SW_SHOWNORMAL) != -1) {
        for (const HL_MessageBoxRecord& b : HL_TakeMessageBoxes()) fprintf(stderr, "%s\n", b.caption.c_str());
        return 1;
    }
    // The frame loop runs here, on the test clock.
    GameThreadStop = 1;
    OS_WaitForThread(GameThreadHandle, OS_INFINITE);
    OS_CloseThread(GameThreadHandle);
    GameThreadHandle = nullptr;
    GameThreadStop = 0;
    // No sound starts; a stop finds nothing to stop.
    for (u32 kind = 0; kind < SND_REQ_KIND_COUNT; kind++)
        if (kind != SND_REQ_STOP) SoundExecutorTable[kind] = NoSound;

    if (argc > 4) return Play(argv[2], limit, argv[4]);

    u32 frames = 0, lastWait = 0;
    while (NowMs < limit && !Quitting) {
        if (!Step()) return 1;
        // A choice that no one makes (the title's menu) is the last rest,
        // once its bars are drawn over a still picture.
        bool menu = MenuShown();
        if (!menu && (ChoiceActive || !Resting() || TimeWait.Start == lastWait)) continue;
        lastWait = TimeWait.Start;
        char path[600];
        snprintf(path, sizeof path, "%s/rest_%02u.rgb", argv[2], ++frames);
        if (!WriteFrame(path)) return 1;
        printf("rest_%02u.rgb %u\n", frames, NowMs);
        fflush(stdout);
        // The scene's last rest is its menu, or a long idle wait.
        if (menu || TimeWait.Length >= 60000) break;
    }
    return frames ? 0 : 1;
}
