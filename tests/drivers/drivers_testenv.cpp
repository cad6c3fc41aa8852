// One application object for the tests over every driver family, the translations and the whole
// driver table.

#include "base/translate.h"
#include "core/klassenregister.h"
#include "drivers/daq/daqklassen.h"
#include "drivers/modules/modulklassen.h"
#include "drivers/serial/ports/portklassen.h"
#include "drivers/usb/usbklassen.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

namespace {

class TreiberTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        serialkit::ensureApplication();
        InitTranslations();
        RegisterKernKlassen();
        RegisterDaqTreiber();
        RegisterUsbTreiber();
        RegisterTreiber(ModulKlassen());
        RegisterPortTreiber();
    }
};

const auto* const treiberTestEnvironment = ::testing::AddGlobalTestEnvironment(new TreiberTestEnvironment);

} // namespace
