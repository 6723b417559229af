/*
 * Hands both jobs to the shared module loader: fetching the function table and wording the failure
 * text.
 */
#include "platform/ZipApi.h"

#include "platform/LoadableModule.h"

namespace korva {

const ZipApi* zipApi(std::string& error) {
    return platform::loadModule<ZipApi>("zip", error);
}

std::string zipUnavailableText(const std::string& error) {
    return platform::moduleFailureText("Reading and writing archives", error);
}

} // namespace korva
