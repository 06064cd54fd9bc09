// Particle commands: load the three particle groups from a preset, stop
// them all, and choose the transition through which a group comes in or
// goes away, for its next start or at once.  Group numbers above 2 and
// presets beyond the configuration's 100 address nothing: the command then
// reads its operands and does nothing else.
#pragma once

void CMD_SNOWLOAD(void);       // 0x79 preset: the sprites of all three groups (the context waits)
void CMD_SNOWSTOP(void);       // 0x7a no group is drawn or moved any more
void CMD_SNOWTRANS(void);      // 0x7b group, preset: comes in at its next start
void CMD_SNOWTRANSNOW(void);   // 0x7c ... at once
void CMD_SNOWTRANS2(void);     // 0x7d group, preset: goes away at its next start
void CMD_SNOWTRANS2NOW(void);  // 0x7e ... at once
