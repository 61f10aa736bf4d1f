#include "externaladdress/LookupLog.h"

Q_LOGGING_CATEGORY(lcLookup, "tarnwick.lookup")
