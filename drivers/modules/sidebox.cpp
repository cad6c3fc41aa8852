#include "drivers/modules/sidebox.h"

TQUIRBA_Sidebox_NET::TQUIRBA_Sidebox_NET() { Name = BiboName(); }
