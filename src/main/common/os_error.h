// System error texts as the commands answer them: "<description> (os error <number>)".
#pragma once

#include <string>

namespace app {

// For example "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace app
