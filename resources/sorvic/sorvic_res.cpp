// Dialog template and icon of Sorvic.
#include "platform/os_dialog.h"

extern const OS_ResourceTable UPD_Resources;
const OS_ResourceTable UPD_Resources = {nullptr, 0, nullptr, 0, nullptr, 0};
