#pragma once

#include <QString>

namespace vesk {

// Folders under the writable application-local data folder, which depends on the organisation
// and application names, so these are meaningful once main() has set them. Forward slashes.
QString logDirectory();   // ".../logs"
QString logFilePath();    // logDirectory() + "/vesk.log"
QString crashDirectory(); // ".../crashes"
// The cache folder's ".../programs": the linked GL programs kept between runs.
QString programCacheDirectory();

} // namespace vesk
