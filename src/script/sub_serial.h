// Serial images and cel animation commands.  A serial image is a numbered
// set of picture files loaded together, one after another, into the
// layer's serial buffer; a play list of (frame, end time) entries shows them
// one after another in the page that is not shown, once or looping.
#pragma once

void CMD_SERIALBPX(void);      // 0x98 layer, x, y, R16 n, n names: the frames, read at once
void CMD_ANIME(void);          // 0x99 layer, R16 n, n entries: played once from the next commit
void CMD_ANIMEPLAY(void);      // 0x9a ... at once
void CMD_ANIMELOOP(void);      // 0x9b ... looping, from the next commit
void CMD_ANIMELOOPPLAY(void);  // 0x9c ... looping, at once
void CMD_ANIMESTOP(void);      // 0x9d layer: the frame shown stays as the layer's picture
