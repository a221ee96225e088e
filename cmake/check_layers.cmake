# Checks that the program's libraries include only what they may link: the command kit
# (src/main/common) sees only the shell; each command family sees the kit, the shell and
# itself, never another family or the dispatcher. Run at build time:
#   cmake -DSOURCE_DIR=<repo> -DSTAMP=<file> -P check_layers.cmake
# A forbidden include fails the build with the file, the line and what the folder may use.

# The project's own include prefixes; anything else (system and library headers) is free.
set(project_prefixes main/ signin/ vesket/ shell/ config/ desktop_bridge.h tolvo_settings.h)

# folder | prefixes its files may include, separated by commas
set(rules
  "src/main/common|main/common/,shell/,tolvo_settings.h"
  "src/main/window|main/common/,main/window/,shell/,desktop_bridge.h,tolvo_settings.h"
  "src/main/speech|main/common/,main/speech/,shell/"
  "src/main/update|main/common/,main/update/,shell/"
  "src/signin|main/common/,signin/,shell/,tolvo_settings.h"
  "src/vesket|main/common/,vesket/,shell/,tolvo_settings.h")

# Sets `out` to TRUE when `text` begins with one of the prefixes that follow.
function(starts_with_any out text)
  foreach(prefix ${ARGN})
    string(FIND "${text}" "${prefix}" at)
    if(at EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

set(failures "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      starts_with_any(own "${header}" ${project_prefixes})
      starts_with_any(ok "${header}" ${allowed})
      if(own AND NOT ok)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${file}")
        string(APPEND failures "  ${where}: #include \"${header}\" (${folder} may use: ${allowed})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that cross the program's layers:\n${failures}")
endif()
file(TOUCH "${STAMP}")
