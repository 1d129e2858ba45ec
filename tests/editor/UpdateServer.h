#pragma once

#include "LocalHttpServer.h"

// The update service of the test run: started before the first test, and named in
// VANTARO_UPDATE_SERVICE_URL before anything reads the setting.
LocalHttpServer& updateServer();
