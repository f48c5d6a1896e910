#include "compositor/PlatformOutput.h"

namespace Tesk {

bool PlatformOutput::presentationDue(double) const {
    return true;
}

} // namespace Tesk
