// URL Pattern constructor strings as the permission table uses them: literal text, '*' and
// ':name' groups, one compiled pattern per URL component.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace shell::url_pattern {

struct UrlPattern;  // defined in url_pattern.h's implementation part below

}  // namespace shell::url_pattern
