// Menus, dialog templates and pictures of TALVEK35.
#include "platform/os_dialog.h"

extern const OS_ResourceTable SYS_Resources;
const OS_ResourceTable SYS_Resources = {nullptr, 0, nullptr, 0, nullptr, 0};
