#pragma once
// The editor's part of what DPF builds: a NanoVG editor the host may resize,
// at the editor's default size.

#define DISTRHO_UI_USE_NANOVG 1
#define DISTRHO_UI_USER_RESIZABLE 1
#define DISTRHO_UI_DEFAULT_WIDTH 880
#define DISTRHO_UI_DEFAULT_HEIGHT 520
