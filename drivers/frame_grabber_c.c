/* Built as C so that the driver contract stays usable from plain C drivers: a C++-only
 * construct in frame_grabber.h breaks the build here. */
#define FG_DRIVER_BUILD
#include "frame_grabber.h"

typedef char fg_host_is_c[sizeof(FGHost) > 0 ? 1 : -1];
