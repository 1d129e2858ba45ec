/*
 * Keeps one local HTTP server for the whole test program; the reference handed out is valid only
 * between the environment's SetUp and TearDown.
 */
#include "UpdateServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    std::unique_ptr<LocalHttpServer> server;

    struct UpdateServerEnvironment : ::testing::Environment
    {
        void SetUp() override
        {
            server = std::make_unique<LocalHttpServer>();
            ASSERT_GT (server->getPort(), 0);
            // The final 1 replaces a value already set outside.
            setenv ("VANTARO_UPDATE_SERVICE_URL", server->baseUrl().toRawUTF8(), 1);
        }

        void TearDown() override { server.reset(); }
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new UpdateServerEnvironment);
}

LocalHttpServer& updateServer()
{
    return *server;
}
