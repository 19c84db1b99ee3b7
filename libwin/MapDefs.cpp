#include "libwin/MapDefs.h"
