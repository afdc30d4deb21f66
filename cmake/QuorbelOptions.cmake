# Compiler settings every Quorbel target links against, kept on targets
# rather than in global flags.
#
# -ffp-contract=off: the designs and the sample loops are specified operation
# by operation; a fused multiply-add would change the last bits of the sound.
add_library(quorbel_options INTERFACE)
add_library(Quorbel::options ALIAS quorbel_options)

target_compile_options(quorbel_options INTERFACE
  -Wall -Wextra -Wpedantic
  -ffp-contract=off
  -fno-fast-math
)

if(QUORBEL_SANITIZE)
  target_compile_options(quorbel_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quorbel_options INTERFACE -fsanitize=address,undefined)
endif()
