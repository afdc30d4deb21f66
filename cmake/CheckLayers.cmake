# The layers, checked on every quoted #include of the sources: a folder may
# include its own headers and those of the folders listed for it, nothing
# else. Run with cmake -DSOURCE_DIR=<the repository> -P CheckLayers.cmake;
# fails naming every include that crosses a layer.
#
#   host/               the engine's side of the boundary, declarations only
#   filters/            the filter designs, on their own
#   SoundEnginePlugin/  the plug-in: the boundary and the filters
#   hostkit/            hosting a plug-in the engine's way: the boundary only
#   toolkit/            shared by the tool, the studio module and the LV2
#                       Turtle writer: the plug-in's headers and the host kit
#   plugins/            the DAW plug-ins on DPF: the toolkit and everything under it
#   plugins/editor/     their editor: the plug-ins' shared headers and the same
#   tools/, studio/module/, lv2/, bench/: the toolkit and everything under it
#                       (lv2/ also the plug-ins' real-time pool)
#   tests/support/      code the suites share; a suite takes it and the
#                       product, never another suite's files
set(product host filters SoundEnginePlugin hostkit toolkit)
set(layers
  "host:host"
  "filters:filters"
  "SoundEnginePlugin:SoundEnginePlugin,filters,host"
  "hostkit:hostkit,host"
  "toolkit:toolkit,hostkit,SoundEnginePlugin,filters,host"
  "tools/fileio:tools/fileio,toolkit,hostkit,host"
  "tools/reports:tools/reports,toolkit,hostkit,host"
  "tools/studio-server:tools/studio-server,toolkit"
  "tools/quorbel:tools/quorbel,tools/fileio,tools/reports,toolkit,hostkit,SoundEnginePlugin,filters,host"
  "studio/module:studio/module,toolkit,hostkit,SoundEnginePlugin,filters,host"
  "plugins:plugins,toolkit,hostkit,SoundEnginePlugin,filters,host"
  "lv2:lv2,plugins,toolkit,hostkit,SoundEnginePlugin,filters,host"
  "bench:bench,toolkit,hostkit,SoundEnginePlugin,filters,host"
  "tests/support:tests/support,toolkit,hostkit,SoundEnginePlugin,filters,host")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give the repository with -DSOURCE_DIR=")
endif()

# Every test suite: its own folder, the support folder and the product.
file(GLOB suites RELATIVE ${SOURCE_DIR} LIST_DIRECTORIES true ${SOURCE_DIR}/tests/*)
foreach(suite ${suites})
  if(IS_DIRECTORY ${SOURCE_DIR}/${suite} AND NOT suite STREQUAL "tests/support")
    list(APPEND layers "${suite}:${suite},tests/support,lv2,plugins,tools/fileio,toolkit,hostkit,SoundEnginePlugin,filters,host")
  endif()
endforeach()

set(crossings "")
set(checked 0)
foreach(layer ${layers})
  string(REPLACE ":" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "/node_modules/")
  foreach(source ${sources})
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      set(ok FALSE)
      foreach(prefix ${allowed})
        string(LENGTH "${prefix}/" length)
        string(SUBSTRING "${header}" 0 ${length} start)
        if(start STREQUAL "${prefix}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        string(APPEND crossings "\n  ${name}: #include \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

if(crossings)
  message(FATAL_ERROR "includes that cross a layer:${crossings}")
endif()
message(STATUS "${checked} sources keep to their layers")
