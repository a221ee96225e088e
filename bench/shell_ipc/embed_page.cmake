# Writes the bench page into a header as a raw string literal.
file(READ ${INPUT} text)
file(WRITE ${OUTPUT} "#pragma once\ninline constexpr const char* bench_page_html = R\"page(${text})page\";\n")
