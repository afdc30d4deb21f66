# Reads the machine code of the plug-in with objdump. Fails when the library
# holds a fused multiply-add anywhere (the sound is fixed operation by
# operation: the golden hashes depend on every rounding, and a fused one
# rounds once instead of twice), or, with
# VECTORS=ON, when either band chain's object (the general one and the
# linked one) holds no two-lane double and four-lane float multiplies (their
# GCC vector types compiled to SSE2 or NEON).
#
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<Quorbel.so|.dll> -DOBJECTS=<objects;...>
#         -DVECTORS=ON|OFF -P CheckMachineCode.cmake
foreach(input OBJDUMP LIBRARY OBJECTS VECTORS)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "CheckMachineCode.cmake needs -D${input}=...")
  endif()
endforeach()

function(disassemble file out)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${file}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${file}: ${errors}")
  endif()
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

disassemble(${LIBRARY} library)
if(library MATCHES "file format [a-z0-9-]*(aarch64|arm64)")
  set(fused "\t(fn?m(add|sub)|fml[as])[ \t]")
  set(doubles "\tfmul[ \t]+v[0-9]+\\.2d")
  set(floats "\tfmul[ \t]+v[0-9]+\\.4s")
elseif(library MATCHES "file format [a-z0-9-]*(x86-64|x86_64)")
  set(fused "\tvfn?m(add|sub)[a-z0-9]*[ \t]")
  set(doubles "\tv?mulpd[ \t]")
  set(floats "\tv?mulps[ \t]")
else()
  message(FATAL_ERROR "${LIBRARY}: no rules for this machine")
endif()

set(failures "")
string(REGEX MATCHALL "[^\n]*${fused}[^\n]*" found "${library}")
if(found)
  list(LENGTH found count)
  list(GET found 0 first)
  string(APPEND failures "${count} fused multiply-adds, the first: ${first}\n")
endif()

if(VECTORS)
  foreach(name BandChain LinkedBandChain)
    set(chain "")
    foreach(object IN LISTS OBJECTS)
      if(object MATCHES "/${name}\\.cpp\\.o(bj)?$")
        set(chain ${object})
      endif()
    endforeach()
    if(NOT chain)
      message(FATAL_ERROR "no ${name} object among ${OBJECTS}")
    endif()
    disassemble(${chain} code)
    if(NOT code MATCHES "${doubles}")
      string(APPEND failures "${name} multiplies no two-lane doubles (${doubles})\n")
    endif()
    if(NOT code MATCHES "${floats}")
      string(APPEND failures "${name} multiplies no four-lane floats (${floats})\n")
    endif()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "${LIBRARY}:\n${failures}")
endif()
message(STATUS "${LIBRARY}: no fused multiply-add; band chain vectors: ${VECTORS}")
