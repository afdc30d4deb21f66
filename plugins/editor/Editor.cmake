# Quorbel's editor, included twice by plugins/CMakeLists.txt: at the
# `settings` stage, before the plug-in's targets exist, it keeps only the DPF
# editor class among the sources every format builds with the UI; at the
# `targets` stage it adds the editor's model (everything the editor decides,
# apart from any window, tested on its own) and links it to the UI, and
# adds the editor's tests.

if(QUORBEL_EDITOR_STAGE STREQUAL "settings")
  set(QUORBEL_EDITOR_UI_TYPE opengl)
  set(editor_sources ${CMAKE_CURRENT_SOURCE_DIR}/editor/QuorbelEditor.cpp)
  return()
endif()

add_library(quorbel_editor_model STATIC
  editor/BandHandles.cpp editor/BandHandles.h
  editor/EditorBands.cpp editor/EditorBands.h
  editor/EditorCurve.cpp editor/EditorCurve.h
  editor/EditorLayout.cpp editor/EditorLayout.h
  editor/HandleGesture.cpp editor/HandleGesture.h
  editor/OutputMeter.cpp editor/OutputMeter.h
  editor/PlotGeometry.cpp editor/PlotGeometry.h
  editor/ValueText.cpp editor/ValueText.h)
target_include_directories(quorbel_editor_model PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(quorbel_editor_model PUBLIC QuorbelFX PRIVATE quorbel_options)
if(TARGET quorbel_band_response)
  target_link_libraries(quorbel_editor_model PUBLIC quorbel_band_response quorbel_toolkit)
else()
  # A cross build has no toolkit: the model compiles the design step and what
  # it takes from the toolkit itself; the presets' sources and the JSON
  # header come with the plug-in's modules (QuorbelDaw).
  foreach(source BandResponse ResponseMeasurement ToolSession SessionSettings QuorbelPlugin)
    target_sources(quorbel_editor_model PRIVATE ${PROJECT_SOURCE_DIR}/toolkit/${source}.cpp)
  endforeach()
  target_link_libraries(quorbel_editor_model PUBLIC QuorbelDaw quorbel_hostkit)
  # M_PI, which mingw's <cmath> gives only when asked.
  target_compile_definitions(quorbel_editor_model PRIVATE _USE_MATH_DEFINES)
endif()
set_target_properties(quorbel_editor_model PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(QuorbelDaw-ui PRIVATE quorbel_editor_model)
target_include_directories(QuorbelDaw-ui SYSTEM PRIVATE ${DPF_ROOT_DIR}/distrho ${DPF_ROOT_DIR}/dgl)

# The top level enables testing only after this folder, so this folder
# enables it for itself, for its tests to be listed.
if(QUORBEL_BUILD_TESTS AND EXISTS ${PROJECT_SOURCE_DIR}/tests/plugins/editor/CMakeLists.txt)
  enable_testing()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/plugins/editor ${CMAKE_BINARY_DIR}/tests/plugins/editor)
endif()
