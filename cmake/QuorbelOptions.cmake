# Compiler settings every Quorbel target links against, kept on targets
# rather than in global flags.
#
# -ffp-contract=off: the designs and the sample loops are fixed operation by
# operation (the golden hashes depend on every rounding); a fused
# multiply-add would change the last bits of the sound.
add_library(quorbel_options INTERFACE)
add_library(Quorbel::options ALIAS quorbel_options)

if(MSVC)
  # /fp:precise never contracts a multiply and an add unless /fp:contract is given.
  target_compile_options(quorbel_options INTERFACE /W4 /permissive- /fp:precise)
else()
  target_compile_options(quorbel_options INTERFACE
    -Wall -Wextra -Wpedantic
    -ffp-contract=off
    -fno-fast-math
  )
endif()

# The band chain's two-lane vectors, written out lane by lane instead of with
# the GCC/Clang vector types (what non-GCC compilers always get). For testing
# that path with GCC or Clang.
option(QUORBEL_PORTABLE_LANES "Use the portable lane vectors even where native vector types exist" OFF)
if(QUORBEL_PORTABLE_LANES)
  target_compile_definitions(quorbel_options INTERFACE QUORBEL_PORTABLE_LANES)
endif()

if(QUORBEL_SANITIZE)
  target_compile_options(quorbel_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quorbel_options INTERFACE -fsanitize=address,undefined)
endif()

# Emscripten builds (the studio module) throw and catch in wasm's own
# exception format, which needs no JavaScript glue; every object of a module
# must agree on it.
if(EMSCRIPTEN)
  target_compile_options(quorbel_options INTERFACE -fwasm-exceptions)
  target_link_options(quorbel_options INTERFACE -fwasm-exceptions)
endif()
