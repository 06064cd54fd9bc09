// The DirectX version probe: the libraries and interfaces are tried in turn
// and the first one missing decides the version.
#include "platform/os_misc.h"
#include "shell/sys_main.h"

u32 SYS_GetDXVersion(void) {
    if (!OS_DxProbe(OS_DX_DDRAW_DLL) || !OS_DxProbe(OS_DX_DIRECTDRAWCREATE) || !OS_DxProbe(OS_DX_DDRAW_OBJECT))
        return 0;
    if (!OS_DxProbe(OS_DX_IDIRECTDRAW2)) return 0x100;
    if (!OS_DxProbe(OS_DX_DINPUT_DLL) || !OS_DxProbe(OS_DX_DIRECTINPUTCREATE)) return 0x200;
    if (!OS_DxProbe(OS_DX_PRIMARY_SURFACE)) return 0;
    if (!OS_DxProbe(OS_DX_SURFACE3)) return 0x300;
    if (!OS_DxProbe(OS_DX_SURFACE4)) return 0x500;
    if (!OS_DxProbe(OS_DX_DIRECTMUSIC)) return 0x600;
    if (!OS_DxProbe(OS_DX_DIRECTDRAWCREATEEX)) return 0x601;
    if (!OS_DxProbe(OS_DX_D3D8_DLL)) return 0x700;
    if (!OS_DxProbe(OS_DX_DPNHPAST_DLL)) return 0x800;
    return 0x801;
}
