// Motion commands: pans of the view, moves, rotations and spins of the 3D
// pose, zooms, quakes, sways, keyframe paths over the pose, paths over the
// view, and the clip rectangle.  Each motion comes as a pair: the even
// opcode arms it for the next commit of the layer, the odd one starts it at
// once.  The commands only write the layer's state; the frame loop's
// steppers move the layer.  Coordinates are script coordinates (from the top
// left); angles are hundredths of a degree.
#pragma once

void CMD_PAN(void);             // 0x80 layer, x, y, ms: the view toward x, y
void CMD_PANNOW(void);          // 0x81
void CMD_MOVE3D(void);          // 0x84 layer, x, ms x, y, ms y, z, ms z
void CMD_MOVE3DNOW(void);       // 0x85
void CMD_ROTATE(void);          // 0x86 layer, per axis x, y, z: R8 mode, angle, ms
void CMD_ROTATENOW(void);       // 0x87
void CMD_SPIN(void);            // 0x88 layer, per axis: R8 mode, angle per period, period
void CMD_SPINNOW(void);         // 0x89
void CMD_SPINSTOP(void);        // 0x8a layer: the spins stop at the next commit
void CMD_SPINSTOPNOW(void);     // 0x8b ... at once
void CMD_ZOOMW(void);           // 0x8c layer, width, ms: drawn that wide
void CMD_ZOOMWNOW(void);        // 0x8d
void CMD_ZOOMH(void);           // 0x8e layer, height, ms: drawn that high
void CMD_ZOOMHNOW(void);        // 0x8f
void CMD_QUAKE(void);           // 0x90 layer, per axis x, y: amplitude, cycles, ms
void CMD_QUAKENOW(void);        // 0x91
void CMD_SWAY(void);            // 0x92 layer, per axis x, y, z: amplitude, cycles, ms
void CMD_SWAYNOW(void);         // 0x93
void CMD_KEYFRAMES(void);       // 0x96 layer, R8 (skipped), R8 n, n keys
void CMD_KEYFRAMESNOW(void);    // 0x97
void CMD_PATH(void);            // 0x9e layer, R8 (skipped), R8 n, n points
void CMD_PATHNOW(void);         // 0x9f
void CMD_CLIP(void);            // 0xa0 layer, x, y, width, height (on the screen)
void CMD_CLIPOFF(void);         // 0xa1 layer
