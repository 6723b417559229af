#include "platform/PathText.h"

#include "platform/CodePage.h"

namespace platform {

std::string pathText(std::string_view nativeBytes) {
    return utf8ToCp1252(nativeBytes);
}

} // namespace platform
