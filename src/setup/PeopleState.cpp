#include "setup/PeopleState.h"

namespace korva {

void ResetPeopleState() {}

} // namespace korva
