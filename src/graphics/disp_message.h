// The message window (its frame, name plate, typewriter text, buttons and
// wait icon, with the glyph rasteriser), the choice plates, and the page end
// with the backlog ring.  Everything runs under GameLock and works on the
// globals of disp_globals.h; the drawing routines write only inside the back
// buffer, whatever positions the configuration gives.
#pragma once

#include "graphics/disp_globals.h"

// ---- the message window --------------------------------------------------------------
// WindowAlpha and WindowTint from the window colour and opacity settings.
void SUB_WindowColor(void);
// The cached positions of the window's parts (MsgLayout, NameBaseCells);
// after every change of a position.
void SUB_WindowLayout(void);
// Moves the window group by up to n pixels (n >= 0) in the direction of
// MsgWindowDirX (1 right) or MsgWindowDirY (1 down), keeping it on screen.
void SUB_WindowMoveX(i32 n);
void SUB_WindowMoveY(i32 n);
// The double-byte or single-byte character in GlyphChar into GlyphCoverage
// (counts 0 to 4 per pixel, rows bottom-up; F wide, or F / 2 for the single
// form).  The caller has selected the glyph device (DISP_SelectGlyphDevice).
void SUB_GlyphDouble(void);
void SUB_GlyphSingle(void);
// The reduction of both: 2F bottom-up rows of stride bytes (bit 7 leftmost)
// into width columns of FontSize rows of counts in GlyphCoverage.
void DISP_GlyphCounts(const u8* bits, u32 stride, u32 width);
// GlyphBitmap, 2F pixels square, made with GlyphDC, and GlyphBitmapInfo:
// its 1-bit header, two colours and, GLYPH_BITS_OFFSET bytes in, its bits.
void DISP_MakeGlyphBitmap(void);
// Selects GlyphBitmap and MessageFont into GlyphDC, black background and
// white text, as the rasteriser needs it.
void DISP_SelectGlyphDevice(void);
// The live name into NameCoverage; the live text from TextCellsDrawn on into
// TextCoverage (a new page, TextCellsDrawn 0, clears the map first).
void DISP_TextRedrawLine(void);
void DISP_TextRedrawGrid(void);
// The frame loop's drawing: the tint band, plate and name; the panels, frame,
// revealed text and buttons (1 while the typewriter still reveals); the wait
// icon; and the restores of their rectangles from the layer cache.
void DISP_DrawNamePlate(void);
u32 DISP_DrawMessageText(void);
void DISP_DrawWaitIcon(void);
void DISP_RestoreWindowBack(void);
void DISP_RestoreTextBack(void);
// Shows the window again after the user hid it.
void SUB_MsgWindowShow(void);

// ---- the choice plates -----------------------------------------------------------------
// Composes both forms of every bar with its text and computes every position.
void DISP_SelectMake(void);
// Every bar (the one at ChoiceHover highlighted); only ChoiceHoverPrev and
// ChoiceHover; and the restores of their rectangles from the layer cache.
void DISP_DrawChoices(void);
void DISP_DrawChoiceHover(void);
void DISP_RestoreChoices(void);
void DISP_RestoreChoiceHover(void);
// Frees the bar images (at shutdown, or while no choice uses them).
void DISP_FreeChoiceImages(void);
// The main window's left press and release while a choice waits (client
// coordinates): the press remembers the highlighted choice when the point
// lies on it; the release makes the choice when the pointer is still on the
// pressed one (its index, from 0, goes to the scenario's destination
// variable) and otherwise lets the highlight follow the pointer.
void SUB_ChoicePress(i32 x, i32 y);
void SUB_ChoiceRelease(void);
// Asks the choice sound channel (effect channels 8 and 9 in turn) to play
// QsnFolder + name + "." + ext once.
void SUB_ChoiceSound(const char* name, const char* ext);

// ---- the page end and the backlog -----------------------------------------------------------
// Ends the page, or the current wait, and pushes a finished page into the ring.
void SUB_PageNext(void);
// Records the live page in the ring and moves the ring to the next page.
void SUB_PushPage(void);
// One page back (entering the view), one toward the live page (leaving the
// view on reaching it), and out of the view.
void SUB_BacklogBack(void);
void SUB_BacklogNext(void);
void SUB_BacklogExit(void);
