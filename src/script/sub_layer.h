// Layer and transition commands: they size, place and clear layers, post
// picture and mask loads for the UI thread (in the load parameters of the
// context that runs them), choose transitions and commit pending changes.
// The layer operand is one byte and so always names one of layers 0-255; a
// preset beyond the 100 of the configuration reads as an empty one (a cut).
#pragma once

#include "shared/types.h"

// Shared by the layer, motion and animation commands.
// The layer operand, which every handler with one reads first; it becomes
// CurLayer.
u16 SUB_LayerOperand(void);
// A script x and y (from the top left of the stage) in the layer's 3D frame:
// relative to the stage's centre, y upward.
i32 SUB_StageX(u16 layer, i32 x);
i32 SUB_StageY(u16 layer, i32 y);
// Layers first to last reset whole (their pages emptied, size, view, pose,
// page change, mask, clip, animation and motions gone), the back buffer
// black and the layer cache invalid; with particles, the particle groups
// stopped too.  The clear commands, loading a save and the title use it.
void SUB_ClearLayers(u16 first, u16 last, u32 particles);

void CMD_LAYERNEW(void);       // 0x50 layer, width, height
void CMD_LAYER3D(void);        // 0x51 layer, stage w, h, (unused), focal, row mode
void CMD_LAYERNEW3D(void);     // 0x52 both of the above
void CMD_LAYERDEL(void);       // 0x53 layer
void CMD_LAYERVIEW(void);      // 0x54 layer, x, y: the view at once
void CMD_LAYERPOSE(void);      // 0x58 layer, x, y, z, angles: the pose at once
void CMD_LAYERVIEWPOSE(void);  // 0x59 both of the above
void CMD_CLEARALL(void);       // 0x5a layers 0-255 and the particle groups
void CMD_CLEARLOW(void);       // 0x5b layers 0-127 and the particle groups
void CMD_CLEARHIGH(void);      // 0x5c layers 128-255
void CMD_BPX(void);            // 0x60 layer, name, preset: load, shown at the next commit
void CMD_BPXPOS(void);         // 0x61 ... at x, y in the layer
void CMD_BPX2(void);           // 0x62 load and flip at once
void CMD_BPX2POS(void);        // 0x63 ... at x, y
void CMD_LAYERPIVOT(void);     // 0x68 layer, x, y: the model origin of both pages
void CMD_UPDATE(void);         // 0x70 n flag bytes: commit layers 0 to n-1
void CMD_UPDATESNOW(void);     // 0x71 ... and start the flagged particle groups
void CMD_UPDATEALL(void);      // 0x72 commit every layer, start every group
void CMD_TRANS(void);          // 0x73 layer, preset: page change at the next commit
void CMD_TRANSNOW(void);       // 0x74 ... at once
void CMD_TRANS2(void);         // 0x75 the shown page goes, the page flips at the end
void CMD_TRANS2NOW(void);      // 0x76 ... at once
void CMD_TRANS3(void);         // 0x77 the shown page goes and is hidden
void CMD_TRANS3NOW(void);      // 0x78 ... at once
