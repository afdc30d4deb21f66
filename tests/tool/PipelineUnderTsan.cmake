# Renders through the tool built under ThreadSanitizer (quorbel_tsan), whose
# pipeline makes every use of a chunk after it was handed back a reported
# race. Each render must come out as the plain tool's does, frame count and
# audio, a batch on several threads too, and a render whose writes fail must
# fail without a report.
# -DTSAN_TOOL= -DTOOL= -DPLUGIN= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{TSAN_OPTIONS} "halt_on_error=1:exitcode=66")

# Some kernels map memory where this ThreadSanitizer runtime cannot work
# (it says so and stops); the test is then skipped, not failed.
execute_process(COMMAND ${TSAN_TOOL} --help RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
if(err MATCHES "FATAL: ThreadSanitizer")
  message(STATUS "ThreadSanitizer cannot run here: ${err}")
  return()
endif()

function(run expected_code out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(code EQUAL 66 OR err MATCHES "ThreadSanitizer")
    message(FATAL_ERROR "ThreadSanitizer report from ${ARGN}:\n${err}")
  endif()
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "${ARGN}: exit ${code}, expected ${expected_code}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

run(0 ignored ${TOOL} demo --out ${WORK}/demo --plugin ${PLUGIN})
set(input ${WORK}/demo/input.wav)
# 288000 frames: chunks of 65536 frames and a short last one, or a whole
# number of 65535-frame blocks in 5 chunks.
foreach(block 64 1000 65535)
  run(0 plain ${TOOL} render ${input} ${WORK}/plain-${block}.wav --block-size ${block} --plugin ${PLUGIN})
  run(0 checked ${TSAN_TOOL} render ${input} ${WORK}/tsan-${block}.wav --block-size ${block} --plugin ${PLUGIN})
  if(NOT checked MATCHES ": 288000 frames,")
    message(FATAL_ERROR "block size ${block}: the frame count is not 288000:\n${checked}")
  endif()
  # From the 'data' chunk on: the headers differ in the PEAK chunk's time stamp.
  file(READ ${WORK}/plain-${block}.wav plain_header LIMIT 256 HEX)
  string(FIND "${plain_header}" "64617461" data_at)
  math(EXPR data_at "${data_at} / 2")
  file(READ ${WORK}/plain-${block}.wav plain_audio OFFSET ${data_at} HEX)
  file(READ ${WORK}/tsan-${block}.wav tsan_audio OFFSET ${data_at} HEX)
  string(LENGTH "${plain_audio}" plain_length)
  if(data_at LESS 12 OR plain_length LESS 4608000 OR NOT plain_audio STREQUAL tsan_audio)
    message(FATAL_ERROR "block size ${block}: the audio differs from the plain tool's")
  endif()
endforeach()
# A batch: eight renders on four threads, one input refused among them, each
# output the plain tool's audio.
file(MAKE_DIRECTORY ${WORK}/batch-in)
foreach(i RANGE 1 8)
  file(COPY_FILE ${input} ${WORK}/batch-in/copy-${i}.wav)
endforeach()
file(WRITE ${WORK}/batch-in/not-audio.wav "not audio")
run(1 batch ${TSAN_TOOL} render ${WORK}/batch-in --out-dir ${WORK}/batch-out --jobs 4
    --block-size 1000 --plugin ${PLUGIN})
if(NOT batch MATCHES "rendered 8 of 9 files" OR NOT batch MATCHES "not-audio.wav")
  message(FATAL_ERROR "the batch under ThreadSanitizer:\n${batch}")
endif()
file(READ ${WORK}/plain-1000.wav plain_audio OFFSET ${data_at} HEX)
foreach(i RANGE 1 8)
  file(READ ${WORK}/batch-out/copy-${i}.wav batch_audio OFFSET ${data_at} HEX)
  if(NOT plain_audio STREQUAL batch_audio)
    message(FATAL_ERROR "copy ${i} of the batch differs from the plain tool's render")
  endif()
endforeach()
if(EXISTS /dev/full)
  run(1 failed ${TSAN_TOOL} render ${input} /dev/full --plugin ${PLUGIN})
endif()
file(REMOVE_RECURSE ${WORK})
