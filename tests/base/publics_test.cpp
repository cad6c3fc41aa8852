/*
 * Checks the web server folder path down to its trailing slash.
 */
#include "base/publics.h"

#include <gtest/gtest.h>

namespace {

TEST(PublicsTest, WebServerFolderEndsWithItsName)
{
    EXPECT_TRUE(WebServerDataDirectory().endsWith(QLatin1String("/TSWebServer10/")));
}

} // namespace
