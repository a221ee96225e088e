# Writes the desktop bridge with the platform domain filled in, once as a script file (read by
# the script's own tests) and once as a C++ source that holds it in a raw string literal.
# Called at build time: cmake -DINPUT=... -DDOMAIN=... -DOUT_JS=... -DOUT_CPP=... -P <this>

foreach(var INPUT DOMAIN OUT_JS OUT_CPP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_page_script: ${var} is not set")
  endif()
endforeach()

# The domain lands inside a script string and is compared with parsed host names, which are
# lower case; anything but a plain ASCII host name would break one or the other.
string(TOLOWER "${DOMAIN}" domain)
if(NOT domain MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
  message(FATAL_ERROR "TOLVO_PLATFORM_DOMAIN '${DOMAIN}' is not a plain host name")
endif()

file(READ "${INPUT}" text)
set(placeholder "@TOLVO_PLATFORM_DOMAIN@")
string(FIND "${text}" "${placeholder}" first)
string(FIND "${text}" "${placeholder}" last REVERSE)
if(first EQUAL -1 OR NOT first EQUAL last)
  message(FATAL_ERROR "${INPUT}: expected the domain placeholder exactly once")
endif()
string(REPLACE "${placeholder}" "${domain}" text "${text}")

# The raw string ends at the first )<delimiter>" — make sure the script cannot contain it.
set(delimiter "tolvo_page_js")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string terminator )${delimiter}\"")
endif()

file(WRITE "${OUT_JS}.tmp" "${text}")
file(WRITE "${OUT_CPP}.tmp"
  "// Generated from page/desktop_bridge.js at build time; edit that file.\n"
  "#include \"desktop_bridge.h\"\n\n"
  "namespace page {\n\n"
  "std::string_view desktop_bridge_script() {\n"
  "    static constexpr std::string_view text = R\"${delimiter}(${text})${delimiter}\";\n"
  "    return text;\n"
  "}\n\n"
  "}  // namespace page\n")
# Only touch the outputs when they change, so dependants are not rebuilt for nothing.
file(COPY_FILE "${OUT_JS}.tmp" "${OUT_JS}" ONLY_IF_DIFFERENT)
file(COPY_FILE "${OUT_CPP}.tmp" "${OUT_CPP}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT_JS}.tmp" "${OUT_CPP}.tmp")
