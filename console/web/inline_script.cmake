# Puts the module into a page: OUT = PAGE with SCRIPT inside its marked
# <script> element or, when SCRIPT_GZIP is given, that file's text (the
# module's script, gzipped, in base64) where the page's loader expects it;
# and, when WASM is given, that file's text (the module's WebAssembly, gzipped,
# in base64) where the page's script expects it.
file(READ ${PAGE} page)
if(SCRIPT)
  file(READ ${SCRIPT} script)
  # A "</script" inside the script would end the element early.
  string(REPLACE "</script" "<\\/script" script "${script}")
  string(REPLACE "/*KOLIKKARI_MODULE*/" "${script}" page "${page}")
endif()
if(SCRIPT_GZIP)
  file(READ ${SCRIPT_GZIP} script)
  string(REPLACE "KOLIKKARI_SCRIPT_GZIP_BASE64" "${script}" page "${page}")
endif()
if(WASM)
  file(READ ${WASM} wasm)
  string(REPLACE "KOLIKKARI_WASM_GZIP_BASE64" "${wasm}" page "${page}")
endif()
file(WRITE ${OUT} "${page}")
