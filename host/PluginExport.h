#pragma once
// Marks the one symbol a plug-in library exports. Everything else is built
// with hidden visibility.

#if defined(_WIN32)
#define AK_PLUGIN_EXPORT __declspec(dllexport)
#else
#define AK_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif
