// The render pass's steps for the message window and the choices: the
// window's drag, the backlog buttons, the name plate and text, the wait
// icon, the choice plates with their highlight and hover sound, and the
// presentation of the icon's square or of the two choice rows whose
// highlight changed.  Each runs on the game thread under GameLock, at its
// place in the render pass.
#pragma once

#include "shared/types.h"

// The scenario-only form, in pass order.
void SYS_PassDrag(void);
void SYS_PassBacklogButtons(void);
void SYS_PassMessageWindow(void);
void SYS_PassWaitIcon(void);
void SYS_PassChoices(void);
// The presentation of what changed alone, when the whole picture is not
// presented: the wait icon's square, else the two choice rows.
void SYS_PresentParts(void);
// After a whole presentation: the highlight shown is the one drawn.
void SYS_PresentedChoices(void);

// The system-scene form: the window without drag, buttons and icon, and the
// choices drawn without a highlight.
void SYS_PassMessageWindowSystemScene(void);
void SYS_PassChoicesSystemScene(void);
