# Writes a text file into a header as a raw string literal: -DINPUT, -DOUTPUT and -DNAME (the
# variable's name, bench_page_html when not given).
if(NOT NAME)
  set(NAME bench_page_html)
endif()
file(READ ${INPUT} text)
file(WRITE ${OUTPUT} "#pragma once\ninline constexpr const char* ${NAME} = R\"page(${text})page\";\n")
