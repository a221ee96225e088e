#include "acl/permission_table.h"

#include <fnmatch.h>

#include <string>

namespace shell::acl {

bool glob_matches(const LabelGlob& glob, std::string_view label) {
    // fnmatch reads C strings; a label with a NUL in it could only match by being cut short.
    if (label.find('\0') != std::string_view::npos) {
        return false;
    }
    return fnmatch(glob.pattern.c_str(), std::string(label).c_str(), 0) == 0;
}

}  // namespace shell::acl
