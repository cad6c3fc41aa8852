// One application object for the USB driver tests, the translations and the driver table.

#include "base/translate.h"
#include "core/klassenregister.h"
#include "drivers/usb/usbklassen.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

namespace {

class UsbTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        serialkit::ensureApplication();
        InitTranslations();
        RegisterKernKlassen();
        RegisterUsbTreiber();
    }
};

const auto* const usbTestEnvironment = ::testing::AddGlobalTestEnvironment(new UsbTestEnvironment);

} // namespace
