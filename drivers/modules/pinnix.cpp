#include "drivers/modules/pinnix.h"

TQUIRBA_Multi::TQUIRBA_Multi() { Name = BiboName(); }

TQUIRBA_Pinnix_NET::TQUIRBA_Pinnix_NET() { Name = BiboName(); }
