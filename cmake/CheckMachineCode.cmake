# Reads the machine code of the plug-in with objdump: the loadable library
# and the static archive that hosts link, every object in it. Fails when
# either holds a fused multiply-add anywhere (the sound is fixed operation by
# operation: the golden hashes depend on every rounding, and a fused one
# rounds once instead of twice), or, with VECTORS=ON, when the library holds
# no two-lane double or no four-lane float multiplies (the band chain's GCC
# vector types compiled to SSE2 or NEON). GCC vectorises the portable lanes
# too, so that part only shows that the vector unit is in use at all; the
# chain's speed is held by the instruction budget.
#
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<Quorbel.so|.dll> -DARCHIVE=<libQuorbelFX.a>
#         -DVECTORS=ON|OFF -P CheckMachineCode.cmake
foreach(input OBJDUMP LIBRARY ARCHIVE VECTORS)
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

disassemble(${ARCHIVE} archive)

set(failures "")
foreach(part library archive)
  string(REGEX MATCHALL "[^\n]*${fused}[^\n]*" found "${${part}}")
  if(found)
    list(LENGTH found count)
    list(GET found 0 first)
    string(APPEND failures "${part}: ${count} fused multiply-adds, the first: ${first}\n")
  endif()
endforeach()

if(VECTORS)
  if(NOT library MATCHES "${doubles}")
    string(APPEND failures "the library multiplies no two-lane doubles (${doubles})\n")
  endif()
  if(NOT library MATCHES "${floats}")
    string(APPEND failures "the library multiplies no four-lane floats (${floats})\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${LIBRARY}, ${ARCHIVE}:\n${failures}")
endif()
message(STATUS "${LIBRARY}, ${ARCHIVE}: no fused multiply-add; vectors: ${VECTORS}")
