// The PostgreSQL test program: starts a server of its own, runs the tests and
// stops it. Where no server can start it says why and exits with 77, which
// CTest reports as skipped.
#include "tests/catalogue/PgServer.h"

#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::string why;
    if (!PgServer::Start(&why)) {
        std::printf("SKIPPED: no PostgreSQL server for the catalogue tests: %s\n", why.c_str());
        return 77;
    }
    const int result = RUN_ALL_TESTS();
    PgServer::Stop();
    return result;
}
