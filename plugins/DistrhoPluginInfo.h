#pragma once
// What DPF builds the plug-in as, in every format. DPF includes this header
// by this name from the include path; the editor, when plugins/editor/ has
// one, adds its own settings through plugins/editor/EditorInfo.h.

#define DISTRHO_PLUGIN_BRAND "Quorbel"
#define DISTRHO_PLUGIN_NAME "Quorbel"
// The URI of the LV2 bundle, which sessions made with it keep.
#define DISTRHO_PLUGIN_URI "urn:quorbel:mid-side-eq"
#define DISTRHO_PLUGIN_CLAP_ID "quorbel.mid-side-eq"

#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_WANT_PROGRAMS 1
// No state of its own: the parameters are all of it. But DPF's CLAP build
// offers the state extension, through which CLAP hosts save the parameters,
// only with DISTRHO_PLUGIN_WANT_STATE, which would make the LV2 build ask
// for a worker and event ports; so only the CLAP module has it (each module
// compiles the plug-in's sources itself).
#if defined(DISTRHO_PLUGIN_TARGET_CLAP)
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 0
#endif

#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:EQPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|EQ|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "equalizer", "stereo"

#if defined(QUORBEL_PLUGIN_HAS_EDITOR) && QUORBEL_PLUGIN_HAS_EDITOR
#define DISTRHO_PLUGIN_HAS_UI 1
#if __has_include("plugins/editor/EditorInfo.h")
#include "plugins/editor/EditorInfo.h"
#endif
#else
#define DISTRHO_PLUGIN_HAS_UI 0
#endif
