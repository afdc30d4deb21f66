# Standalone wasm with no JavaScript glue: a reactor whose _initialize runs
# the static constructors (the plug-in's registration joins the list then),
# memory that can grow, exceptions in wasm's own form for the codecs.
#
# wasm-ld keeps an archive member's static constructors only when something
# live refers to the member, and the reference QuorbelFXFactory.h plants sits
# in data that wasm-ld drops (it roots exports and live code only): the
# member is pulled in and then thrown away, constructor and all. Exporting
# the record keeps it, so its constructor links it into the list at
# _initialize as it does everywhere else.
set(quorbel_wasm_link_options
  --no-entry -sSTANDALONE_WASM=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216
  -sEXPORTED_FUNCTIONS=_malloc,_free -sERROR_ON_UNDEFINED_SYMBOLS=1
  -Wl,--export=QuorbelFXRegistration)
