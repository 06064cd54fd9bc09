// Message, page and choice commands: the speaker name and message text laid
// out cell by cell into the glyph lists of the message window, the page
// waits with the read marks, a new page, the window's modes and the choices.
// All but CMD_WAITCLICK and CMD_MSGMODE belong to the scenario: run in the
// system scene they read their operands and do nothing else.
#pragma once

void CMD_MESSAGE(void);
void CMD_NAME(void);
void CMD_PAGEWAIT(void);
void CMD_PAGEWAITTIME(void);
void CMD_WAITCLICK(void);
void CMD_NEWPAGE(void);
void CMD_MSGMODE(void);
void CMD_SELECT(void);
void CMD_AUTOCLOSEON(void);
void CMD_AUTOCLOSEOFF(void);
void CMD_MSGWINDOWON(void);
void CMD_MSGWINDOWOFF(void);
